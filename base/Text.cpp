/*
 * Measures the UTF-8 size first, then converts into a string of exactly that size.
 */
#include "base/Text.h"

#include <windows.h>

std::string Utf8Of(const std::wstring& text) {
  if (text.empty()) return {};
  // An explicit length keeps embedded NULs and adds no terminator.
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
  return result;
}
