#!/usr/bin/env bash
# The packages as a Windows user and an administrator meet them, in a Wine prefix of their own:
# what the MSI's tables say (the programs' versions, the icon), the texts for users, the signatures
# that --sign makes; the installer installs silently (files, shortcut, Explorer verb, PATH, the
# uninstall entry with the folder), leaves out and adds its features, a newer package replaces an older
# one and keeps the folder and ADDTOPATH that it was installed with, its programs work (brisan-cli
# shreds and names its version; the verb's command line sends two items to one window; /CONTEXTMENU
# and /NOCONTEXTMENU with /Q answer with the exit code alone), uninstalling leaves nothing of
# Brisan's, and the portable zip runs from a folder with spaces. The packages hold the build under
# test; where that is the 64-bit one, the 32-bit product's packages are still built and their
# contents checked.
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

package() {  # package ARCH OUT [OPTION...]: scripts/package for the build folder under test
  local arch=$1 out=$2; shift 2
  BRISAN_BUILD_ROOT=$(dirname "$BUILD_DIR") "$ROOT/scripts/package" --arch "$arch" --out "$out" "$@"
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
key_exists() { "$WINELOADER" reg query "$1" >/dev/null 2>&1; }
# Everything of Brisan's in the prefix: files and folders by name, registry lines that name it.
brisan_traces() {
  flush_registry
  (cd "$WINEPREFIX/drive_c" && find . -iname '*brisan*' | sort)
  grep -i -h 'brisan' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sort
}
# check_windows_text FILE: a text of the packages for users, as Notepad of any age reads it: UTF-8 with a
# byte-order mark, every line ended by CR LF.
check_windows_text() {
  [ "$(head -c 3 "$1" | od -A n -t x1 | tr -d ' ')" = efbbbf ] || fail "$1 has no UTF-8 byte-order mark"
  [ "$(tail -c 2 "$1" | od -A n -t x1 | tr -d ' ')" = 0d0a ] && ! grep -q -v $'\r$' "$1" ||
    fail "$1 has lines without a CR LF end"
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
grep -q 'unsigned' <<<"$out" || fail "scripts/package did not say that the packages are unsigned: $out"
package "$arch" "$work/old" --version 1.0.0 >/dev/null 2>&1 || fail "the package of version 1.0.0 was not made"
old_msi=$(ls "$work"/old/*.msi 2>/dev/null | head -n 1)
product_code=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
arp_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"

echo "== the installer's tables and the texts for users"
# Versioned files, so that the installer compares versions when it replaces them.
versions=$(msiinfo export "$msi" File | tr -d '\r' | awk -F '\t' '$1 ~ /^brisan(_cli)?\.exe$/ { print $1, $5 }' | sort)
[ "$versions" = "$(printf 'brisan.exe %s.0\nbrisan_cli.exe %s.0' "$version" "$version")" ] ||
  fail "the File table gives the programs the versions: $versions"
# Add/Remove Programs shows the program's icon, the icon file itself and not a copy of the program.
msiinfo extract "$msi" Icon.brisan.ico > "$work/icon.ico"
cmp -s "$work/icon.ico" "$ROOT/resources/brisan.ico" ||
  fail "the MSI's icon is $(stat -c %s "$work/icon.ico") bytes, not resources/brisan.ico ($(stat -c %s "$ROOT/resources/brisan.ico") bytes)"
mkdir -p "$work/texts"; unzip -q -d "$work/texts" "$zip" "brisan-$version/README.txt" "brisan-$version/LICENSE.txt"
for f in README.txt LICENSE.txt; do check_windows_text "$work/texts/brisan-$version/$f"; done
tail -c +4 "$work/texts/brisan-$version/README.txt" | tr -d '\r' | cmp -s - "$ROOT/packaging/README.txt" ||
  fail "the zip's README.txt is not the one for users (packaging/README.txt)"

echo "== signed packages"
sign=$work/sign; mkdir -p "$sign"
export BRISAN_SIGN_PASSWORD="a throwaway password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sign/key.pem" -out "$sign/cert.pem" -days 2 \
  -subj '/CN=Brisan test signer' -addext extendedKeyUsage=codeSigning >/dev/null 2>&1 &&
  openssl pkcs12 -export -in "$sign/cert.pem" -inkey "$sign/key.pem" -out "$sign/cert.pfx" -passout env:BRISAN_SIGN_PASSWORD ||
  fail "no throwaway certificate was made"
out=$(BRISAN_SIGN_PASSWORD=wrong package "$arch" "$sign/refused" --sign "$sign/cert.pfx" 2>&1) &&
  fail "scripts/package signed with a wrong password: $out"
[ -z "$(ls -A "$sign/refused" 2>/dev/null)" ] || fail "a wrong password left packages: $(ls "$sign/refused")"
out=$(package "$arch" "$sign/dist" --sign "$sign/cert.pfx" 2>&1) || fail "scripts/package --sign failed: $out"
grep -q "signed with $sign/cert.pfx" <<<"$out" || fail "scripts/package --sign did not say that it signed: $out"
signed_msi=$sign/dist/$(basename "$msi")
mkdir -p "$sign/msi" "$sign/zip"
msiextract -C "$sign/msi" "$signed_msi" >/dev/null; unzip -q -d "$sign/zip" "$sign/dist/$(basename "$zip")"
mapfile -t signed < <(echo "$signed_msi"; find "$sign/msi" "$sign/zip" -name '*.exe' | sort)
[ ${#signed[@]} -eq 5 ] || fail "the signed packages hold ${signed[*]}"
for f in "${signed[@]}"; do
  osslsigncode verify -CAfile "$sign/cert.pem" -in "$f" >"$sign/verify.txt" 2>&1 &&
    grep -q -E '^Message digest algorithm *: SHA256' "$sign/verify.txt" ||
    fail "$f has no SHA-256 signature of the certificate: $(tail -n 5 "$sign/verify.txt")"
done
unset BRISAN_SIGN_PASSWORD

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
files_verb='HKLM\Software\Classes\*\shell\Brisan'
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
links() { (cd "$WINEPREFIX/drive_c" && find . -path '*Start Menu/Programs*' -iname 'Brisan.lnk'); }

echo "== features: the shortcut alone brings the program; the Explorer entry added, then removed"
program_files=$WINEPREFIX/drive_c/Program\ Files/Brisan
msiexec /i "$(win "$msi")" /qn ADDLOCAL=Shortcut || fail "msiexec /i ADDLOCAL=Shortcut exited $?"
cmp -s "$program_files/brisan.exe" "$BUILD_DIR/brisan.exe" || fail "ADDLOCAL=Shortcut: Program Files has no brisan.exe"
[ -n "$(links)" ] || fail "ADDLOCAL=Shortcut: no Start-menu shortcut"
key_exists "$files_verb" && fail "ADDLOCAL=Shortcut: the verb is there: $(reg_value "$files_verb\\command")"
[ "$(reg_value "$arp_key" InstallLocation)" = 'C:\Program Files\Brisan\' ] ||
  fail "Add/Remove Programs gives the folder as '$(reg_value "$arp_key" InstallLocation)'"
msiexec /i "$(win "$msi")" /qn ADDLOCAL=ExplorerEntry || fail "msiexec /i ADDLOCAL=ExplorerEntry exited $?"
key_exists "$files_verb" || fail "ADDLOCAL=ExplorerEntry did not add the verb"
msiexec /i "$(win "$msi")" /qn REMOVE=ExplorerEntry || fail "msiexec /i REMOVE=ExplorerEntry exited $?"
key_exists "$files_verb" && fail "REMOVE=ExplorerEntry left the verb: $(reg_value "$files_verb\\command")"
[ -f "$program_files/brisan.exe" ] && [ -n "$(links)" ] || fail "REMOVE=ExplorerEntry took out more than the verb"
msiexec /x "$(win "$msi")" /qn || fail "msiexec /x exited $?"
[ -e "$program_files" ] && fail "the uninstall left $program_files"

echo "== install version 1.0.0 into a folder of its own with ADDTOPATH=1, then $version over it with neither"
custom_win='C:\Custom Brisan'
folder=$WINEPREFIX/drive_c/Custom\ Brisan
msiexec /i "$(win "$old_msi")" /qn INSTALLDIR="$custom_win" ADDTOPATH=1 || fail "msiexec /i of 1.0.0 exited $?"
[ "$(uninstall_entries)" = "Brisan 1.0.0" ] || fail "after installing 1.0.0: uninstall entries '$(uninstall_entries)'"
msiexec /i "$(win "$msi")" /qn || fail "msiexec /i of $version exited $?"
[ "$(uninstall_entries)" = "Brisan $version" ] || fail "after the upgrade: uninstall entries '$(uninstall_entries)', not one of $version"
# A package of the version that is installed is that product again, not a second one beside it.
package "$arch" "$work/again" >/dev/null 2>&1 || fail "the package was not made again"
msiexec /i "$(win "$work/again/$(basename "$msi")")" /qn; echo "NOTE: msiexec /i of a package of the installed version exited $?"
[ "$(uninstall_entries)" = "Brisan $version" ] || fail "after installing $version again: uninstall entries '$(uninstall_entries)'"

for f in brisan.exe brisan-cli.exe; do cmp -s "$folder/$f" "$BUILD_DIR/$f" || fail "$custom_win has no $f of this build"; done
for f in README.txt LICENSE.txt; do check_windows_text "$folder/$f"; done
[ -e "$program_files" ] && fail "the upgrade installed into $program_files, not into $custom_win"
[ "$(reg_value "$arp_key" InstallLocation)" = "$custom_win\\" ] ||
  fail "Add/Remove Programs gives the folder as '$(reg_value "$arp_key" InstallLocation)'"
[ -n "$(links)" ] || fail "no Start-menu shortcut"
command="\"$custom_win\\brisan.exe\" /ADD \"%1\""
for class in '*' Directory; do
  [ "$(reg_value "HKCR\\$class\\shell\\Brisan")" = "Shred with Brisan" ] || fail "no verb caption for $class"
  [ "$(reg_value "HKCR\\$class\\shell\\Brisan\\command")" = "$command" ] ||
    fail "the verb for $class runs '$(reg_value "HKCR\\$class\\shell\\Brisan\\command")'"
done
# The new version's own PATH entry: the one that it remembers for the next, and that its uninstall takes out.
[[ $(reg_value "$env_key" PATH) == *";$custom_win\\"* ]] && [ "$(reg_value 'HKLM\Software\Brisan' AddToPath)" = 1 ] ||
  fail "ADDTOPATH=1 was not kept: PATH is '$(reg_value "$env_key" PATH)'"

echo "== use"
echo secret > "$WINEPREFIX/drive_c/scratch file.txt"
"$WINELOADER" "$custom_win\\brisan-cli.exe" shred 'C:\scratch file.txt' </dev/null >/dev/null 2>&1 ||
  fail "the installed brisan-cli exited $?"
[ -e "$WINEPREFIX/drive_c/scratch file.txt" ] && fail "the installed brisan-cli left its item"
out=$("$WINELOADER" cmd /c 'brisan-cli --help' </dev/null 2>&1) || fail "brisan-cli is not found on the PATH: $out"
out=$("$WINELOADER" "$custom_win\\brisan-cli.exe" --version </dev/null 2>&1) || fail "brisan-cli --version exited $?: $out"
[ "$(tr -d '\r' <<<"$out")" = "brisan-cli $version" ] || fail "brisan-cli --version said '$out', not 'brisan-cli $version'"
# The verb's own command line, two items started one after the other: one window lists both.
BRISAN_ADD_COMMAND=$(reg_value 'HKCR\*\shell\Brisan\command') "$WINELOADER" "$BUILD_DIR/tests/test_singleinstance.exe" \
  --gtest_filter=AddSwitch.TwoItemsStartedOneAfterTheOtherAreListedInOneWindow --gtest_brief=1 </dev/null >"$work/verb.txt" 2>&1 ||
  fail "the verb's command line: $(cat "$work/verb.txt")"
grep -q -F '[  PASSED  ] 1 test.' "$work/verb.txt" || fail "the verb's command line was not tried: $(cat "$work/verb.txt")"
# The user's own Explorer entry, by a script: /Q answers with the exit code alone, where a message box
# would wait for OK (and the time limit end the program).
brisan_quiet() { timeout 120 "$WINELOADER" "$custom_win\\brisan.exe" "$@" /Q </dev/null >/dev/null 2>&1; }
users_verb='HKCU\Software\Classes\Directory\shell\Brisan'
brisan_quiet /CONTEXTMENU || fail "brisan /CONTEXTMENU /Q exited $?"
[ "$(reg_value "$users_verb\\command")" = "$command" ] || fail "/CONTEXTMENU /Q wrote '$(reg_value "$users_verb\\command")'"
"$WINELOADER" reg add "$users_verb\\command" /ve /d '"C:\Other\other.exe" "%1"' /f >/dev/null 2>&1
brisan_quiet /NOCONTEXTMENU; rc=$?
[ $rc -eq 1 ] || fail "brisan /NOCONTEXTMENU /Q exited $rc where another program's verb stays"
"$WINELOADER" reg delete "$users_verb" /f >/dev/null 2>&1
brisan_quiet /nocontextmenu || fail "brisan /nocontextmenu /Q exited $? with no verb of the user's"

echo "== uninstall"
msiexec /x "$(win "$msi")" /qn || fail "msiexec /x exited $?"
[ -z "$(uninstall_entries)" ] || fail "after uninstalling: uninstall entries '$(uninstall_entries)'"
[[ $(reg_value "$env_key" PATH) == *Brisan* ]] && fail "after uninstalling, PATH is '$(reg_value "$env_key" PATH)'"
key_exists 'HKLM\Software\Brisan' && fail "the remembered settings HKLM\\Software\\Brisan stay after uninstalling"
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
