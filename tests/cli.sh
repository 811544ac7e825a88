#!/usr/bin/env bash
# brisan-cli as a script sees it: exit codes, one line per item, the registry command on the test
# prefix's registry, and the questions before a volume or key tree is destroyed.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
FAILED=0
scratch=$BUILD_DIR/scratch/cli-test
chattr -a "$scratch/held" 2>/dev/null; rm -rf "$scratch"; mkdir -p "$scratch/folder/sub"
trap 'chattr -a "$scratch/held" 2>/dev/null; rm -rf "$scratch"' EXIT

expect() {  # expect CODE TEXT ARGS...: the exit code and a piece of the output, which stays in $out
  local code=$1 text=$2; shift 2
  local rc
  out=$(brisan_cli "$@" 2>&1 </dev/null); rc=$?
  [ $rc -eq "$code" ] || fail "brisan-cli $* exited $rc, not $code: $out"
  [[ $out == *"$text"* ]] || fail "brisan-cli $* did not say '$text': $out"
}

expect 2 "no command given"
expect 2 "unknown method" --method fast shred 'S:\x'
expect 2 "from 1 to 1000" --passes 0 shred 'S:\x'
expect 2 "not a drive" free-space 'C:\Windows'
expect 2 "not a device name" device 'C:\x'
expect 2 "exactly one argument" registry
expect 0 "Exit status" --help

echo secret > "$scratch/one.txt"
echo secret > "$scratch/folder/sub/two.txt"
expect 0 "2 shredded, 0 failed" --method dod shred 'S:\cli-test\one.txt' 'S:\cli-test\folder'
[ -e "$scratch/one.txt" ] && fail "one.txt is still there"
[ -e "$scratch/folder" ] && fail "the folder is still there"
expect 1 "failed: S:\\cli-test\\missing.txt (no such file or folder)" shred 'S:\cli-test\missing.txt'

# A file in a folder that takes no renames or removals (append-only, which the host sets as root on
# ext4): it is overwritten and emptied all the same, but it stays under its own name, and the line,
# the exit status and the record say that it failed. Nothing at all can be removed from such a folder:
# the name sweep tries one file there first, and when that one stays it leaves the folder with a
# warning that says so, not with a file for every name it would have swept.
mkdir -p "$scratch/held"
echo secret-of-the-held-file > "$scratch/held/doc.txt"
if chattr +a "$scratch/held" 2>/dev/null; then
  expect 1 'failed: S:\cli-test\held\doc.txt (S:\cli-test\held\doc.txt is still there' \
    --report 'S:\cli-test\held.jsonl' shred 'S:\cli-test\held\doc.txt'
  chattr -a "$scratch/held"
  [[ $out == *'warning: the names in S:\cli-test\held'*' were not swept: the folder keeps the files made in it'* ]] ||
    fail "no warning that the held folder keeps the sweep's files: $out"
  [[ $out == *"empty files of the name sweep stay"* ]] && fail "the sweep went on in the held folder: $out"
  # Beside it, at most the one file of the name sweep that the folder kept.
  [ -e "$scratch/held/doc.txt" ] && [ -z "$(ls "$scratch/held" | grep -v -x -e doc.txt -e '!\?~STUsweep.*')" ] ||
    fail "the held file is not alone under its own name: $(ls "$scratch/held")"
  kept=$(ls "$scratch/held" | grep -c '~STUsweep')
  [ "$kept" -le 1 ] || fail "$kept files of the name sweep stay in the held folder: $(ls "$scratch/held")"
  grep -q secret-of-the-held-file "$scratch/held/doc.txt" && fail "the held file was not overwritten"
  grep -q '"result":"failed".*"left_as":"S:\\\\cli-test\\\\held\\\\doc.txt"' "$scratch/held.jsonl" ||
    fail "the record of the held file: $(cat "$scratch/held.jsonl")"
  # Once the folder takes removals again, shredding the file there leaves it empty: the sweep of the
  # folder removes the file that the last one left.
  expect 0 "1 shredded, 0 failed" shred 'S:\cli-test\held\doc.txt'
  [ -z "$(ls -A "$scratch/held")" ] || fail "the held folder is not empty after its file went: $(ls -A "$scratch/held")"
  rm -rf "$scratch/held"
else
  echo "note: the scratch drive takes no append-only folder (chattr +a needs root and ext4): that case did not run"
fi

# One file named in several forms (case, '/', \\?\, the same folder through drive Z:, which Wine maps
# to the host's root) is shredded once; each other form is said to be that file, and so is a folder.
echo secret > "$scratch/twice.txt"
mkdir -p "$scratch/twice folder"
zform="Z:$(cd "$scratch" && pwd -P | tr / '\\')\\twice.txt"
out=$(brisan_cli shred 'S:\cli-test\twice.txt' 'S:\CLI-TEST\TWICE.TXT' 'S:/cli-test/twice.txt' \
        '\\?\S:\cli-test\Twice.txt' "$zform" 'S:\cli-test\twice folder' 'S:\cli-test\TWICE FOLDER' 2>&1 </dev/null)
rc=$?
[ $rc -eq 0 ] || fail "the same file named five times: exit $rc: $out"
[ "$(grep -c '^shredded: ' <<<"$out")" -eq 2 ] || fail "the file and the folder are not shredded once each: $out"
for form in 'S:\CLI-TEST\TWICE.TXT' 'S:/cli-test/twice.txt' '\\?\S:\cli-test\Twice.txt' "$zform"; do
  grep -q -x -F "$form is the same file as S:\cli-test\twice.txt" <<<"$out" || fail "$form is not told as the same file: $out"
done
grep -q -x -F 'S:\cli-test\TWICE FOLDER is the same folder as S:\cli-test\twice folder' <<<"$out" ||
  fail "the folder is not told as the same: $out"
[ -e "$scratch/twice.txt" ] && fail "twice.txt is still there"

# The Windows folder, the system folder and the program folders are refused untouched, also through
# another letter of their drive, which the text of the path does not give away.
ln -sfn ../drive_c "$WINEPREFIX/dosdevices/w:"
system_state() { (cd "$WINEPREFIX/drive_c" && find windows -maxdepth 2 -printf '%p %s %T@\n' | sort | md5sum); }
before=$(system_state)
for item in 'W:\windows' 'W:\WINDOWS\.' 'W:\windows\system32' 'W:\Program Files' 'w:/windows/'; do
  expect 1 "without which the system" shred "$item"
done
[ "$(system_state)" = "$before" ] || fail "the Windows folder changed"
rm -f "$WINEPREFIX/dosdevices/w:"

# Registry: the tree goes, a key without a proper root is refused, and nothing happens unasked.
"$WINELOADER" reg add 'HKCU\Software\BrisanCliTest\Sub' /v text /d secret /f >/dev/null 2>&1
expect 3 "cancelled" registry 'HKCU\Software\BrisanCliTest'
"$WINELOADER" reg query 'HKCU\Software\BrisanCliTest\Sub' >/dev/null 2>&1 || fail "the key went without a yes"
out=$(brisan_cli --yes registry 'HKCU\Software\BrisanCliTest' 2>&1 </dev/null) || fail "registry: exit $?: $out"
[[ $out == *'destroyed: HKCU\Software\BrisanCliTest'*'2 keys and 1 values overwritten, 0 links removed as links'* ]] ||
  fail "registry: $out"
"$WINELOADER" reg query 'HKCU\Software\BrisanCliTest' >/dev/null 2>&1 && fail "the key is still there"
expect 1 "left alone" --yes registry 'hkcu\Software'
expect 1 "whole root" --yes registry 'HKCU\'
expect 3 "cancelled" device '\\.\Q:'

# Ctrl+C (SIGINT reaches a Wine console program as one) cancels at the engine's next check; the
# items after the cancelled one are not started.
head -c 200000000 /dev/zero > "$scratch/big.bin"  # 35 passes take far longer than the wait below
echo keep > "$scratch/after.txt"
brisan_cli --method gutmann shred 'S:\cli-test\big.bin' 'S:\cli-test\after.txt' > "$scratch/out.txt" 2>&1 &
cli=$!
# Ctrl+C once the first pass has reached the file's first block: the program is at work by then,
# however long it took to start.
for _ in $(seq 1 600); do cmp -s -n 4096 "$scratch/big.bin" /dev/zero || break; sleep 0.1; done
stop_cli INT $cli; rc=$?  # the Wine process is the child of the subshell started above
[ $rc -eq 3 ] || fail "Ctrl+C: exit $rc, not 3: $(cat "$scratch/out.txt")"
grep -q -F 'cancelled: S:\cli-test\big.bin' "$scratch/out.txt" || fail "Ctrl+C: no cancel reported: $(cat "$scratch/out.txt")"
[ -e "$scratch/after.txt" ] || fail "Ctrl+C: the next item was shredded all the same"

# The progress line: on a terminal (script gives the program one) it is drawn while the item
# is overwritten and wiped before the item's line; with --quiet, or where standard error is a file,
# there is none.
head -c 30000000 /dev/zero > "$scratch/line.bin"
script -q -e -c "\"$WINELOADER\" \"$BUILD_DIR/brisan-cli.exe\" --method dod shred 'S:\\cli-test\\line.bin'" \
  "$scratch/tty.txt" >/dev/null 2>&1 </dev/null || fail "on a terminal: exit $?: $(cat -A "$scratch/tty.txt")"
grep -q -a -E $'Shredding \\(.*pass [1-3]/3\\) .*line\\.bin +[0-9]+%' "$scratch/tty.txt" ||
  fail "on a terminal: no progress line: $(cat -A "$scratch/tty.txt")"
grep -q -a -F 'shredded: S:\cli-test\line.bin' "$scratch/tty.txt" || fail "on a terminal: $(cat -A "$scratch/tty.txt")"
[ -e "$scratch/line.bin" ] && fail "on a terminal: line.bin is still there"
head -c 30000000 /dev/zero > "$scratch/line.bin"
script -q -e -c "\"$WINELOADER\" \"$BUILD_DIR/brisan-cli.exe\" --quiet --method dod shred 'S:\\cli-test\\line.bin'" \
  "$scratch/tty.txt" >/dev/null 2>&1 </dev/null || fail "--quiet: exit $?: $(cat -A "$scratch/tty.txt")"
grep -q -a -F '%' "$scratch/tty.txt" && fail "--quiet: a progress line: $(cat -A "$scratch/tty.txt")"
grep -q -a -F 'shredded: S:\cli-test\line.bin' "$scratch/tty.txt" || fail "--quiet: $(cat -A "$scratch/tty.txt")"
head -c 30000000 /dev/zero > "$scratch/line.bin"
brisan_cli --method dod shred 'S:\cli-test\line.bin' > "$scratch/out.txt" 2> "$scratch/err.txt" </dev/null ||
  fail "redirected: exit $?"
[ -s "$scratch/err.txt" ] && fail "redirected: standard error got $(cat -A "$scratch/err.txt")"

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
