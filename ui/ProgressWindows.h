// The engine's progress shown in windows: a progress dialog for each operation, with the starting
// application's cursor while free space is filled, the program's message loop as the pump, and the
// report dialog for lists of files.
#pragma once

#include "base/Progress.h"

TProgressDisplay VelProgressWindows();
