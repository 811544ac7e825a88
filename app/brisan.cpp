// Brisan: a file shredder. Entry point of the window program.
#include <windows.h>

#include "app/Unit1.h"
#include "gui/Forms.h"
#include "util/SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RestrictDllSearchToSystemFolder();
  Application().Initialize();
  TForm1 form(nullptr, CommandLineArguments());
  Application().Run(&form);
  return 0;
}
