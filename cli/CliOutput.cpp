#include "cli/CliOutput.h"

#include "base/Text.h"

namespace {

void Write(DWORD stream, const std::wstring& text) {
  const HANDLE out = GetStdHandle(stream);
  if (!out || out == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string utf8 = Utf8Of(text);
  WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace

void Print(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }

void PrintLine(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text + L"\n"); }

void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text + L"\n"); }

void PrintErrorText(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }
