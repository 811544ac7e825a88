#include "util/VelWinHttp_API.h"

#include "util/SystemLibrary.h"

namespace {

const TSystemLibrary winHttp = LoadSystemLibrary(L"Winhttp.dll");

}  // namespace

HMODULE VelWinHttpModule() { return winHttp.Handle(); }
