// The HTTP library: loaded from the system folder at start-up and released at shutdown. Nothing in the
// program calls into it.
#pragma once

#include <windows.h>

// The loaded Winhttp.dll, or null when it could not be loaded (or after shutdown).
HMODULE VelWinHttpModule();
