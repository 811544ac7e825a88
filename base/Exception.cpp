#include "base/Exception.h"

#include <windows.h>

#include "base/Text.h"
#include "resources/resource.h"

Exception::Exception(std::wstring message) : FMessage(std::move(message)), FNarrow(Utf8Of(FMessage)) {}

std::wstring ExceptionText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  const std::string narrow = e.what();
  return std::wstring(narrow.begin(), narrow.end());  // the runtime's texts are plain ASCII
}

EUserCancel::EUserCancel() : Exception(LoadResString(IDS_USER_CANCELLED)) {}

std::wstring LoadResString(unsigned id) {
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
  return length > 0 && text ? std::wstring(text, length) : std::wstring();
}
