# Shared by the scripts: where the builds live, which of them this host can run, and how Wine is set
# up for each. Sourced, not run.
#
# There are two builds of the same sources, each in its own folder with its own Wine prefix:
#   i686    the product, 32-bit (PE32)     build/i686
#   x86_64  64-bit (PE32+)                 build/x86_64
# Some hosts cannot execute 32-bit code at all; there only the 64-bit build can be run.
# BRISAN_ARCHES (for example "x86_64", or "i686 x86_64") overrides the probe.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${BRISAN_BUILD_ROOT:-$ROOT/build}
ALL_ARCHES=(i686 x86_64)

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# use_build ARCH: points BUILD_DIR and Wine (prefix, loader, server) at that build. Wine is always
# called through the loader and server of the build's width: /usr/bin/wine and its helpers pick the
# 32-bit loader whenever it is installed, even on a host that cannot start it.
use_build() {
  BUILD_ARCH=$1
  BUILD_DIR=$BUILD_ROOT/$1
  case $1 in
    i686)   WINEARCH=win32; WINELOADER=/usr/lib/wine/wine;   WINESERVER=/usr/lib/wine/wineserver32 ;;
    x86_64) WINEARCH=win64; WINELOADER=/usr/lib/wine/wine64; WINESERVER=/usr/lib/wine/wineserver64 ;;
    *) echo "unknown build '$1' (known: ${ALL_ARCHES[*]})" >&2; return 2 ;;
  esac
  export WINEPREFIX=$BUILD_DIR/wineprefix WINEARCH WINELOADER WINESERVER
}

# host_runs ARCH: starts Wine's loader of that width, a small program of that width, and says whether
# it ran; when it did not, PROBE_FAILURE says why. A host without 32-bit support fails at once with
# "Exec format error"; a start that hangs or crashes counts as unable too.
host_runs() {
  use_build "$1" || return 2
  local out rc
  # Through bash, which reports a binary that cannot be executed as such (execvp would hand it to sh).
  out=$(timeout 10 bash -c 'exec "$0" --version' "$WINELOADER" 2>&1); rc=$?
  [ $rc -eq 0 ] && [[ $out == wine-* ]] && return 0
  local first=${out%%$'\n'*}
  case $rc in
    124) PROBE_FAILURE="$WINELOADER hung" ;;
    126) PROBE_FAILURE="$WINELOADER: ${first##*: }" ;;
    127) PROBE_FAILURE="$WINELOADER is missing" ;;
    *)   PROBE_FAILURE="$WINELOADER exited $rc: $first" ;;
  esac
  return 1
}

# runnable_arches: prints the builds to run, one a line, and says on stderr which they are and why a
# build is left out. Fails, saying why, when there is none.
runnable_arches() {
  local arches=() a
  if [ -n "${BRISAN_ARCHES:-}" ]; then
    for a in ${BRISAN_ARCHES//,/ }; do
      use_build "$a" || return 2
      arches+=("$a")
    done
    [ ${#arches[@]} -ne 0 ] || { echo "BRISAN_ARCHES names no build" >&2; return 1; }
    echo "builds: ${arches[*]} (chosen by BRISAN_ARCHES)" >&2
  else
    local left=()
    for a in "${ALL_ARCHES[@]}"; do
      if host_runs "$a"; then arches+=("$a"); else left+=("$a is left out: this host cannot run it ($PROBE_FAILURE)"); fi
    done
    if [ ${#arches[@]} -eq 0 ]; then
      printf 'this host can run no build of Brisan:\n' >&2
      printf '  %s\n' "${left[@]}" >&2
      return 1
    fi
    echo "builds: ${arches[*]}" >&2
    [ ${#left[@]} -eq 0 ] || printf '  %s\n' "${left[@]}" >&2
  fi
  printf '%s\n' "${arches[@]}"
}

# first_runnable_arch: the build that run, bench and screenshots use: the 32-bit product where the
# host runs it, else the 64-bit one.
first_runnable_arch() {
  local arches
  arches=$(runnable_arches) || return 1
  head -n 1 <<<"$arches"
}

# build_brisan [TARGET...]: builds the given targets (all when none are named) of the current build.
build_brisan() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$BUILD_ARCH.cmake" \
          -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  local log rc
  log=$(cmake --build "$BUILD_DIR" -j "$(nproc)" ${1:+--target "$@"} -- --no-print-directory 2>&1); rc=$?
  # Progress lines are noise; warnings and errors are not.
  grep -v -E '^(\[ *[0-9]+%\]|gmake|Consolidate compiler)' <<<"$log" || true
  return $rc
}

# stop_wineserver: stops the current build's Wine server and waits until it is gone.
stop_wineserver() {
  "$WINESERVER" -k 2>/dev/null
  "$WINESERVER" -w 2>/dev/null
  return 0
}

# The prefix is the build's own; S: is a scratch folder for tests that need a real drive root.
# A prefix is trusted only once it was made in full: one left half-made by an interrupted run is
# made again.
prepare_prefix() {
  stop_wineserver
  if [ ! -f "$WINEPREFIX/.brisan-ready" ]; then
    rm -rf "$WINEPREFIX"
    "$WINELOADER" wineboot -i >/dev/null 2>&1
    "$WINESERVER" -w
    # Windows are not handed to a window manager (there is none on the virtual display);
    # otherwise Wine waits up to two seconds for one whenever a window is hidden or destroyed.
    "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
      { echo "cannot set up the Wine prefix $WINEPREFIX" >&2; return 1; }
    "$WINESERVER" -w
    [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "cannot make the Wine prefix $WINEPREFIX" >&2; return 1; }
    touch "$WINEPREFIX/.brisan-ready"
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
    "$WINESERVER" -p 2>/dev/null; "$WINELOADER" wineboot >/dev/null 2>&1
    "$@"; rc=$?
    "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
    exit $rc' with_display "$@"
}

# skipped_cases: the cases that skipped in the last ctest run of the current build, one a line with
# its reason. ctest counts a skipped GoogleTest case as passed, so each test program writes its own
# results (GTEST_OUTPUT, set by run_ctest); the script tests that ctest itself counted as skipped
# come from its JUnit file, with the reason they printed ("SKIP: ...").
skipped_cases() {
  perl -e '
    use strict; use warnings;
    sub text { my $t = shift; $t =~ s/&#x0?A;/\n/gi; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&quot;/"/g;
               $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g; return $t; }
    # The last line of a message that says something: GoogleTest puts the place and "Skipped" first.
    sub reason { my @lines = grep { /\S/ && !/^Skipped$/ } split /\n/, text(shift // ""); return $lines[-1] // "(no reason given)"; }
    for my $file (@ARGV) {
      open my $in, "<:raw", $file or next; local $/; my $xml = <$in>; close $in;
      my ($program) = $file =~ m{([^/]+)\.xml$};
      while ($xml =~ m{<testcase\s([^>]*?)(/>|>(.*?)</testcase>)}gs) {
        my ($attributes, $body) = ($1, $3 // "");
        my %a = $attributes =~ /(\w+)="([^"]*)"/g;
        if ($file =~ m{/gtest-results/}) {
          next unless ($a{result} // "") eq "skipped";
          my ($message) = $body =~ /<skipped message="([^"]*)"/;
          print "$program: $a{classname}.$a{name}: ", reason($message), "\n";
        } elsif (($a{status} // "") eq "notrun" || $body =~ /<skipped/) {
          my ($said) = text($body) =~ /(?:^|<system-out>)SKIP: (.*)$/m;
          print "$a{name}: ", $said // "(no reason given)", "\n";
        }
      }
    }' "$BUILD_DIR/ctest-results.xml" "$BUILD_DIR"/tests/gtest-results/*.xml
}

# run_ctest ARGS...: runs ctest in the current build on the virtual display, with every test
# program's results kept for skipped_cases.
run_ctest() {
  rm -rf "$BUILD_DIR/tests/gtest-results" "$BUILD_DIR/ctest-results.xml"
  (cd "$BUILD_DIR" && GTEST_OUTPUT=xml:gtest-results/ \
     with_display ctest --output-on-failure --output-junit ctest-results.xml "$@")
}
