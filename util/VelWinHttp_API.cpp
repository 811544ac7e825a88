/*
 * A namespace-scope constant owns the library; the accessor only lends its handle.
 */
#include "util/VelWinHttp_API.h"

#include "base/SystemLibrary.h"

namespace {

const TSystemLibrary winHttp = LoadSystemLibrary(L"Winhttp.dll");

}  // namespace

HMODULE VelWinHttpModule() { return winHttp.Handle(); }
