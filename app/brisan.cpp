// Brisan: a file shredder. Entry point of the window program.
#include <windows.h>

#include <string>

#include "app/SendTo.h"
#include "app/Unit1.h"
#include "gui/Forms.h"
#include "util/SystemLibrary.h"
#include "util/VelWinHttp_API.h"
#include "util/VelWindows64.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RestrictDllSearchToSystemFolder();
  // The start-up units load what they hold when the program starts and release it at its end;
  // asking for it here is what links them into the program.
  static_cast<void>(VelWow64Functions());
  static_cast<void>(VelWinHttpModule());
  Application().Initialize();
  const std::vector<std::wstring> arguments = CommandLineArguments();
  // /SENDTO and /NOSENDTO only add or remove the Explorer entry and say so; no window opens.
  if (const TSendToSwitch sendTo = SendToSwitchOf(arguments); sendTo != TSendToSwitch::None) {
    std::wstring program(32768, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    const TSendToResult result = ApplySendToSwitch(sendTo, program);
    MessageBoxW(nullptr, result.Text.c_str(), L"Brisan", MB_OK | (result.Done ? MB_ICONINFORMATION : MB_ICONERROR));
    return result.Done ? 0 : 1;
  }
  TForm1 form(nullptr, arguments);
  Application().Run(&form);
  return 0;
}
