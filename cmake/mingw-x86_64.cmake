# The same sources for 64-bit Windows (PE32+), for hosts that cannot run 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRISAN_TRIPLE x86_64-w64-mingw32)
set(BRISAN_WINE_LOADER /usr/lib/wine/wine64)
set(BRISAN_WINE_SERVER /usr/lib/wine/wineserver64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
