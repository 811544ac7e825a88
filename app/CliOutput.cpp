/*
 * Sends text to standard output or standard error, converting it by where the handle leads: a
 * console receives the UTF-16 text directly, a file or pipe receives UTF-8. Empty text and missing
 * handles write nothing.
 */
#include "app/CliOutput.h"

namespace {

void Write(DWORD stream, const std::wstring& text) {
  const HANDLE out = GetStdHandle(stream);
  if (!out || out == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0, written = 0;
  // GetConsoleMode fails for a redirected handle, where WriteConsoleW would fail as well.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // The first call only measures: "é" is one UTF-16 unit but two UTF-8 bytes.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

void Print(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }

void PrintLine(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text + L"\n"); }

void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text + L"\n"); }
