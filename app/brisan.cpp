// Brisan: a file shredder. Entry point of the window program.
#include <windows.h>

#include <string>

#include "app/ShellEntries.h"
#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "base/SystemLibrary.h"
#include "gui/Forms.h"
#include "util/VelWinHttp_API.h"
#include "util/VelWindows64.h"

namespace {

std::wstring ThisProgram() {
  std::wstring program(32768, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  return program;
}

// Opens the main window with the arguments, unless /ADD is among them and a window that is open
// already takes them.
void RunMainWindow(std::vector<std::wstring> arguments) {
  const bool add = TakeAddSwitch(arguments);
  TStartLock lock(add);
  if (add)
    for (HWND receiver : ItemReceivers())
      if (HandOver(receiver, arguments)) return;
  TForm1 form(nullptr, arguments);
  const TItemReceiverMark mark(form.Handle());
  lock.Release();
  Application().Run(&form);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RestrictDllSearchToSystemFolder();
  // The start-up units load what they hold when the program starts and release it at its end;
  // asking for it here is what links them into the program.
  static_cast<void>(VelWow64Functions());
  static_cast<void>(VelWinHttpModule());
  Application().Initialize();
  const std::vector<std::wstring> arguments = CommandLineArguments();
  // The switches for Explorer's entries only add or remove one and say so (with /Q, in the exit code
  // alone, for scripts); no window opens.
  if (const TShellEntrySwitch entry = ShellEntrySwitchOf(arguments); entry != TShellEntrySwitch::None) {
    const TShellEntryResult result = ApplyShellEntrySwitch(entry, ThisProgram());
    if (!QuietSwitchIn(arguments))
      MessageBoxW(nullptr, result.Text.c_str(), L"Brisan", MB_OK | (result.Done ? MB_ICONINFORMATION : MB_ICONERROR));
    return result.Done ? 0 : 1;
  }
  RunMainWindow(arguments);
  return 0;
}
