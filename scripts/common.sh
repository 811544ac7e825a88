# Shared by the scripts: where the build lives and how Wine is set up for it.
# Sourced, not run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BRISAN_BUILD_DIR:-$ROOT/build}

export WINEPREFIX=$BUILD_DIR/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Builds the given targets (all when none are named).
build_brisan() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  local log rc
  log=$(cmake --build "$BUILD_DIR" -j "$(nproc)" ${1:+--target "$@"} -- --no-print-directory 2>&1); rc=$?
  # Progress lines are noise; warnings and errors are not.
  grep -v -E '^(\[ *[0-9]+%\]|gmake|Consolidate compiler)' <<<"$log" || true
  return $rc
}

# The prefix is the build's own; S: is a scratch folder for tests that need a real drive root.
prepare_prefix() {
  wineserver -k 2>/dev/null || true
  if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  # Windows are not handed to a window manager (there is none on the virtual display); otherwise
  # Wine waits up to two seconds for one whenever a window is hidden or destroyed.
  if [ ! -f "$WINEPREFIX/.brisan-unmanaged" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
      wineserver -w && touch "$WINEPREFIX/.brisan-unmanaged"
  fi
  # Wine's own fonts (MS Sans Serif with the metrics the window layouts were made for, Tahoma,
  # Marlett for the frame buttons) are only found in the prefix's font folder.
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  mkdir -p "$BUILD_DIR/scratch"
  ln -sfn "$BUILD_DIR/scratch" "$WINEPREFIX/dosdevices/s:"
}

# Runs a command on a virtual display with a fresh wineserver that is stopped afterwards
# (a wineserver keeps the display it started with).
with_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wineserver -p 2>/dev/null; wine wineboot >/dev/null 2>&1
    "$@"; rc=$?
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    exit $rc' with_display "$@"
}
