/*
 * Carries wide-character messages in exceptions, with a UTF-8 copy beside them, and loads message
 * texts from the module's string resources. ExceptionText turns either kind of exception back into
 * wide text.
 */
#include "gui/Exception.h"

#include <windows.h>

#include "resources/resource.h"

namespace {
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures. As the length is given explicitly, the size includes no
  // terminator.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
  return result;
}
}  // namespace

// FNarrow is made from the member, since the parameter has been moved from; FMessage must
// therefore be initialized first.
Exception::Exception(std::wstring message) : FMessage(std::move(message)), FNarrow(ToUtf8(FMessage)) {}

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
