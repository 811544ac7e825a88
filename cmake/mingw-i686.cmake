# The product: 32-bit Windows (PE32).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRISAN_TRIPLE i686-w64-mingw32)
set(BRISAN_WINE_LOADER /usr/lib/wine/wine)
set(BRISAN_WINE_SERVER /usr/lib/wine/wineserver32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
