# Cross toolchain for Windows with MinGW-w64 (POSIX thread flavour, which has std::mutex), shared by
# the 32-bit and the 64-bit build. The including file sets:
#   BRISAN_TRIPLE       the toolchain's prefix (i686-w64-mingw32, x86_64-w64-mingw32)
#   BRISAN_WINE_LOADER  Wine's loader for programs of this width
#   BRISAN_WINE_SERVER  the Wine server that goes with it
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${BRISAN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRISAN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${BRISAN_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRISAN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Tests and benchmarks run through Wine's loader of the right width, never through /usr/bin/wine,
# which picks the 32-bit loader whenever it is installed, even where the host cannot start it; in the
# build's own prefix with its scratch drive, made on first use (cmake/wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR} ${BRISAN_WINE_LOADER} ${BRISAN_WINE_SERVER})
