// The engine's progress shown in windows: a progress dialog for each operation, with the starting
// application's cursor while free space is filled, the program's message loop as the pump, and the
// report dialog for lists of files.
#pragma once

#include <windows.h>

#include "base/Progress.h"

// owner: the window that owns the progress and report windows (they stay above it and hand the
// activation back to it); null: none.
TProgressDisplay VelProgressWindows(HWND owner = nullptr);
