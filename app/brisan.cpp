// Brisan: a file shredder. Entry point of the window program.
#include <windows.h>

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
  TForm1 form(nullptr, CommandLineArguments());
  Application().Run(&form);
  return 0;
}
