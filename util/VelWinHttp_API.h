// The HTTP library, loaded at start-up and released at shutdown. Nothing in the program calls it; it is
// kept loaded for the program's lifetime as the utility library has always done.
#pragma once

#include <windows.h>

// The loaded Winhttp.dll, or null when it could not be loaded (or after shutdown).
HMODULE VelWinHttpModule();
