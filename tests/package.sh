#!/usr/bin/env bash
# The packages as a Windows user and an administrator meet them, in a Wine prefix of their own:
# the installer installs silently (files, shortcut, Explorer verb, PATH, the uninstall entry), its
# programs work (brisan-cli shreds; the verb's command line sends two items to one window), a newer
# package replaces an older one, uninstalling leaves nothing of Brisan's, and the portable zip runs
# from a folder with spaces. The packages hold the build under test; where that is the 64-bit one,
# the 32-bit product's packages are still built and their contents checked.
# Argument: the build directory.
set -u
BUILD_DIR=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/fsimage.sh"
FAILED=0
arch=$(basename "$BUILD_DIR")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
work=$BUILD_DIR/package-test
export WINEPREFIX=$work/prefix
# No menu entries of the host for the shortcuts that the installer makes.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap '"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; rm -rf "$work"' EXIT
rm -rf "$work"; mkdir -p "$work"

package() {  # package ARCH OUT [VERSION]: scripts/package for the build folder under test
  BRISAN_BUILD_ROOT=$(dirname "$BUILD_DIR") "$ROOT/scripts/package" --arch "$1" --out "$2" ${3:+--version "$3"}
}
win() { echo "Z:${1//\//\\}"; }
# msiexec ARGS...: quiet; where it fails, what Wine said and the end of the installer's own log are shown.
msiexec() {
  local log=$work/msiexec rc
  rm -f "$log".*
  WINEDEBUG=err+all "$WINELOADER" msiexec "$@" /l*v "$(win "$log.log")" </dev/null >"$log.out" 2>&1
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "msiexec $* exited $rc, and said:"; sed 's/^/  /' "$log.out"
    echo "the end of its log:"; tr -d '\r' < "$log.log" 2>/dev/null | tail -n 25 | sed 's/^/  /'
  fi
  return $rc
}
# The registry as Wine keeps it on disk, which it writes when the server stops.
flush_registry() { "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w; }
# The uninstall entries named Brisan: "NAME VERSION" a line.
uninstall_entries() {
  flush_registry
  awk '/^\[/ { inside = /Uninstall\\\\/; name = ""; ver = "" }
       inside && /^"DisplayName"=/ { name = $0; sub(/^[^=]*="/, "", name); sub(/"$/, "", name) }
       inside && /^"DisplayVersion"=/ { ver = $0; sub(/^[^=]*="/, "", ver); sub(/"$/, "", ver) }
       inside && name == "Brisan" && ver != "" { print name, ver; inside = 0 }' "$WINEPREFIX/system.reg"
}
reg_value() {  # reg_value KEY [VALUE]: the data of the value (the default one when none is named)
  local which=(/ve); [ $# -lt 2 ] || which=(/v "$2")
  "$WINELOADER" reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -n 1
}
# Everything of Brisan's in the prefix: files and folders by name, registry lines that name it.
brisan_traces() {
  flush_registry
  (cd "$WINEPREFIX/drive_c" && find . -iname '*brisan*' | sort)
  grep -i -h 'brisan' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sort
}

echo "== packages of the $arch build"
[ "$arch" = i686 ] || echo "NOTE: this host runs only the $arch build: the packages installed here are 64-bit ones of the same source"
out=$(package "$arch" "$work/dist" 2>&1) || fail "scripts/package failed: $out"
suffix=$([ "$arch" = i686 ] && echo win32 || echo win64)
msi=$work/dist/brisan-$version$([ "$arch" = i686 ] || echo -win64).msi
zip=$work/dist/brisan-$version-$suffix.zip
for f in "$msi" "$zip"; do
  grep -q -F "$f  $(stat -c %s "$f" 2>/dev/null) bytes" <<<"$out" || fail "scripts/package did not print $f and its size: $out"
done
package "$arch" "$work/old" 1.0.0 >/dev/null 2>&1 || fail "the package of version 1.0.0 was not made"
old_msi=$(ls "$work"/old/*.msi 2>/dev/null | head -n 1)

# The 32-bit product's packages hold 32-bit programs for Program Files (x86 on 64-bit Windows).
if [ -f "$(dirname "$BUILD_DIR")/i686/brisan.exe" ]; then
  out32=$(package i686 "$work/dist32" 2>&1) || fail "the 32-bit packages were not made: $out32"
  mkdir -p "$work/x32"; msiextract -C "$work/x32" "$work/dist32/brisan-$version.msi" >/dev/null
  unzip -q -d "$work/x32zip" "$work/dist32/brisan-$version-win32.zip"
  programs=("$work"/x32/*/Brisan/{brisan,brisan-cli}.exe "$work"/x32zip/brisan-$version/{brisan,brisan-cli}.exe)
  for f in "${programs[@]}"; do
    i686-w64-mingw32-objdump -f "$f" 2>/dev/null | grep -q 'file format pei-i386' || fail "$f is not a 32-bit program"
  done
  msiinfo export "$work/dist32/brisan-$version.msi" Directory | grep -q -P '^INSTALLDIR\tProgramFilesFolder\t' ||
    fail "the 32-bit package does not install into Program Files (x86)"
  msiinfo export "$work/dist32/brisan-$version.msi" Component | grep -q -P '\t256\t' &&
    fail "the 32-bit package has 64-bit components"
else
  echo "NOTE: no 32-bit build in $(dirname "$BUILD_DIR"): its packages were not checked"
fi

echo "== a prefix of their own"
"$WINELOADER" wineboot -i >/dev/null 2>&1; "$WINESERVER" -w
ln -sfn "$BUILD_DIR/scratch" "$WINEPREFIX/dosdevices/s:"
before=$(brisan_traces)

echo "== install version 1.0.0, then $version over it"
msiexec /i "$(win "$old_msi")" /qn || fail "msiexec /i of 1.0.0 exited $?"
[ "$(uninstall_entries)" = "Brisan 1.0.0" ] || fail "after installing 1.0.0: uninstall entries '$(uninstall_entries)'"
msiexec /i "$(win "$msi")" /qn ADDTOPATH=1 || fail "msiexec /i of $version exited $?"
[ "$(uninstall_entries)" = "Brisan $version" ] || fail "after the upgrade: uninstall entries '$(uninstall_entries)', not one of $version"
# A package of the version that is installed is that product again, not a second one beside it.
package "$arch" "$work/again" >/dev/null 2>&1 || fail "the package was not made again"
msiexec /i "$(win "$work/again/$(basename "$msi")")" /qn; echo "NOTE: msiexec /i of a package of the installed version exited $?"
[ "$(uninstall_entries)" = "Brisan $version" ] || fail "after installing $version again: uninstall entries '$(uninstall_entries)'"

folder=$WINEPREFIX/drive_c/Program\ Files/Brisan
for f in brisan.exe brisan-cli.exe; do cmp -s "$folder/$f" "$BUILD_DIR/$f" || fail "Program Files has no $f of this build"; done
for f in README.txt LICENSE.txt; do [ -s "$folder/$f" ] || fail "Program Files has no $f"; done
links=$(cd "$WINEPREFIX/drive_c" && find . -path '*Start Menu/Programs*' -iname 'Brisan.lnk')
[ -n "$links" ] || fail "no Start-menu shortcut"
command="\"C:\\Program Files\\Brisan\\brisan.exe\" /ADD \"%1\""
for class in '*' Directory; do
  [ "$(reg_value "HKCR\\$class\\shell\\Brisan")" = "Shred with Brisan" ] || fail "no verb caption for $class"
  [ "$(reg_value "HKCR\\$class\\shell\\Brisan\\command")" = "$command" ] ||
    fail "the verb for $class runs '$(reg_value "HKCR\\$class\\shell\\Brisan\\command")'"
done
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
[[ $(reg_value "$env_key" PATH) == *'C:\Program Files\Brisan\'* ]] || fail "ADDTOPATH=1: PATH is '$(reg_value "$env_key" PATH)'"

echo "== use"
echo secret > "$WINEPREFIX/drive_c/scratch file.txt"
"$WINELOADER" 'C:\Program Files\Brisan\brisan-cli.exe' shred 'C:\scratch file.txt' </dev/null >/dev/null 2>&1 ||
  fail "the installed brisan-cli exited $?"
[ -e "$WINEPREFIX/drive_c/scratch file.txt" ] && fail "the installed brisan-cli left its item"
out=$("$WINELOADER" cmd /c 'brisan-cli --help' </dev/null 2>&1) || fail "brisan-cli is not found on the PATH: $out"
# The verb's own command line, two items started one after the other: one window lists both.
BRISAN_ADD_COMMAND=$(reg_value 'HKCR\*\shell\Brisan\command') "$WINELOADER" "$BUILD_DIR/tests/test_singleinstance.exe" \
  --gtest_filter=AddSwitch.TwoItemsStartedOneAfterTheOtherAreListedInOneWindow --gtest_brief=1 </dev/null >"$work/verb.txt" 2>&1 ||
  fail "the verb's command line: $(cat "$work/verb.txt")"
grep -q -F '[  PASSED  ] 1 test.' "$work/verb.txt" || fail "the verb's command line was not tried: $(cat "$work/verb.txt")"

echo "== uninstall"
msiexec /x "$(win "$msi")" /qn || fail "msiexec /x exited $?"
[ -z "$(uninstall_entries)" ] || fail "after uninstalling: uninstall entries '$(uninstall_entries)'"
[[ $(reg_value "$env_key" PATH) == *Brisan* ]] && fail "after uninstalling, PATH is '$(reg_value "$env_key" PATH)'"
# Settings that the window remembered (HKEY_CURRENT_USER\Software\Brisan) may stay, as is usual.
left=$(diff <(echo "$before") <(brisan_traces | grep -v -E '^\[Software\\\\Brisan\]( |$)') | grep '^>')
[ -z "$left" ] && [ ! -e "$folder" ] || fail "left behind after uninstalling: $left"

echo "== the portable zip in a folder with spaces"
portable="$work/Portable Brisan folder"
mkdir -p "$portable"; unzip -q -d "$portable" "$zip" || fail "cannot unpack $zip"
out=$(cd "$portable/brisan-$version" && "$WINELOADER" "$(win "$portable")\\brisan-$version\\brisan-cli.exe" --help </dev/null 2>&1) ||
  fail "brisan-cli --help from the zip exited $?: $out"
[[ $out == *"Exit status"* ]] || fail "brisan-cli --help from the zip said: $out"
for f in brisan.exe README.txt LICENSE.txt; do [ -s "$portable/brisan-$version/$f" ] || fail "the zip has no $f"; done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
