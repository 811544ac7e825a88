#!/usr/bin/env bash
# brisan-cli's record and warnings as a script sees them: the record of a mixed run (shredded,
# missing, refused, cancelled, not started) read back with a JSON parser and checked against the
# disk; a run killed in the middle leaves only complete lines; a record that cannot be made is a
# usage error before anything is touched; a network drive (a drive type the test system can make
# real) gives its warning, and --strict refuses the item untouched.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
FAILED=0
scratch=$BUILD_DIR/scratch/record-test
net=$BUILD_DIR/scratch/record-net
rm -rf "$scratch" "$net"; mkdir -p "$scratch/folder/sub" "$net"
cleanup() {
  "$WINELOADER" reg delete 'HKLM\Software\Wine\Drives' /v 'n:' /f >/dev/null 2>&1
  rm -f "$WINEPREFIX/dosdevices/n:"
  "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
  rm -rf "$scratch" "$net"
}
trap cleanup EXIT

# lines_are_json FILE: every line of the file is one complete JSON object.
lines_are_json() {
  local line n=0
  while IFS= read -r line; do
    n=$((n + 1))
    jq -e 'type == "object"' <<<"$line" >/dev/null 2>&1 || { fail "line $n of $1 is no JSON object: $line"; return 1; }
  done < "$1"
}

# A mixed run: two shredded, one missing, one refused (the drive's root), one cancelled by Ctrl+C in
# the middle of its passes and one not started after it.
echo secret > "$scratch/one.txt"
echo secret > "$scratch/folder/sub/two.txt"
head -c 200000000 /dev/zero > "$scratch/big.bin"  # 35 passes take far longer than the waits below
echo keep > "$scratch/after.txt"
record=$scratch/record.jsonl
brisan_cli --verify --report 'S:\record-test\record.jsonl' --method gutmann shred 'S:\record-test\one.txt' \
  'S:\record-test\folder' 'S:\record-test\missing.txt' 'C:\' 'S:\record-test\big.bin' 'S:\record-test\after.txt' \
  > "$scratch/out.txt" 2>&1 </dev/null &
cli=$!
# Ctrl+C once the four items before the big one are recorded, while the big one is overwritten.
for _ in $(seq 1 300); do [ "$(cat "$record" 2>/dev/null | wc -l)" -ge 4 ] && break; sleep 0.1; done
# The big one is being overwritten once its first block is no longer the zeros it was made of (the
# method's first passes are random).
for _ in $(seq 1 600); do cmp -s -n 4096 "$scratch/big.bin" /dev/zero || break; sleep 0.05; done
stop_cli INT $cli; rc=$?
[ $rc -eq 3 ] || fail "mixed run: exit $rc, not 3: $(cat "$scratch/out.txt")"
lines_are_json "$record"
results=$(jq -r '.result' "$record" | tr '\n' ' ')
[ "$results" = "shredded shredded failed refused cancelled cancelled " ] || fail "mixed run: results $results"
jq -e -s 'all(.[]; .operation == "shred" and .method == "gutmann" and .passes == 35 and .version != ""
                    and (.start | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z$")) and .end >= .start
                    and (.normalised | startswith("\\\\?\\")))' "$record" >/dev/null ||
  fail "mixed run: fields: $(cat "$record")"
jq -e -s '.[0].verified and .[1].verified and .[0].bytes_written == 35 * 4096 and .[0].reason == ""
          and (.[2].reason | test("no such file")) and (.[3].reason | test("root"))
          and (.[4].reason == "User cancelled") and (.[5].reason | test("not started"))
          and (.[2:] | all(.verified | not))' "$record" >/dev/null ||
  fail "mixed run: details: $(cat "$record")"
# Whole clusters are written and read back past the system's cache: the record says the drive.
jq -e -s '.[0].read_back == "drive" and .[1].read_back == "drive" and (.[2:] | all(.read_back == ""))' "$record" \
  >/dev/null || fail "mixed run: read_back: $(cat "$record")"
grep -q -F 'shredded: S:\record-test\one.txt (verified from the drive)' "$scratch/out.txt" ||
  fail "mixed run: no verification said: $(cat "$scratch/out.txt")"
grep -q -F 'cancelled: S:\record-test\big.bin (partly overwritten; shred it again to finish)' "$scratch/out.txt" ||
  fail "mixed run: the cancel is not said so: $(cat "$scratch/out.txt")"
# What the record says is what the disk shows: an item with no name left is gone, the others are
# there under the name given.
while IFS=$'\t' read -r path left; do
  file=$scratch/${path#S:\\record-test\\}
  file=${file//\\//}
  if [ -z "$left" ]; then
    [ -e "$file" ] && fail "mixed run: $path is recorded as gone but is there"
  elif [ "$path" != 'C:\' ]; then
    [ "$left" = "$path" ] || fail "mixed run: $path is recorded as left as $left"
    [ -e "$file" ] || fail "mixed run: $path is recorded as left but is gone"
  fi
done < <(jq -r '.path + "\t" + .left_as' "$record")
[ "$(cat "$scratch/after.txt")" = keep ] || fail "mixed run: the item after the cancel was touched"

# A run killed outright leaves a record of complete lines, one per item done.
for i in $(seq 1 40); do echo "secret $i" > "$scratch/k$i.txt"; done
brisan_cli --report 'S:\record-test\killed.jsonl' --method gutmann shred $(for i in $(seq 1 40); do echo "S:\\record-test\\k$i.txt"; done) \
  >/dev/null 2>&1 </dev/null &
cli=$!
# Killed once the first line is whole: the record's start-up check writes into the file and takes it
# back, so a file that is not empty is no sign of a line.
first_line() { [ "$(wc -l < "$scratch/killed.jsonl" 2>/dev/null || echo 0)" -ge 1 ] && head -n 1 "$scratch/killed.jsonl" | jq -e .path >/dev/null 2>&1; }
for _ in $(seq 1 6000); do first_line && break; sleep 0.01; done
stop_cli KILL $cli
[ -s "$scratch/killed.jsonl" ] || fail "killed run: no line was written"
lines_are_json "$scratch/killed.jsonl"
while IFS= read -r path; do
  [ -e "$scratch/${path##*\\}" ] && fail "killed run: $path is recorded as shredded but is there"
done < <(jq -r 'select(.result == "shredded") | .path' "$scratch/killed.jsonl")

# A record that cannot be made stops the run before anything is touched.
echo secret > "$scratch/untouched.txt"
out=$(brisan_cli --report 'S:\record-test\no such folder\r.jsonl' shred 'S:\record-test\untouched.txt' 2>&1 </dev/null)
rc=$?
[ $rc -eq 2 ] || fail "record in a missing folder: exit $rc, not 2: $out"
[[ $out == *"cannot write the record"* ]] || fail "record in a missing folder: $out"
[ "$(cat "$scratch/untouched.txt")" = secret ] || fail "record in a missing folder: the item was touched"

# A network drive, as the test system's own drive settings make one: the warning, then --strict.
ln -sfn "$net" "$WINEPREFIX/dosdevices/n:"
"$WINELOADER" reg add 'HKLM\Software\Wine\Drives' /v 'n:' /d network /f >/dev/null 2>&1
"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
echo secret > "$net/f.txt"
out=$(brisan_cli --strict --report 'S:\record-test\net.jsonl' shred 'N:\f.txt' 2>&1 </dev/null); rc=$?
[ $rc -eq 1 ] || fail "--strict on a network drive: exit $rc, not 1: $out"
[ "$(cat "$net/f.txt")" = secret ] || fail "--strict on a network drive: the item was touched"
jq -e '.result == "refused" and .warnings[0].code == "network"' "$scratch/net.jsonl" >/dev/null ||
  fail "--strict on a network drive: $(cat "$scratch/net.jsonl")"
out=$(brisan_cli shred 'N:\f.txt' 2>&1 </dev/null); rc=$?
[ $rc -eq 0 ] || fail "on a network drive: exit $rc: $out"
[[ $out == *"warning: N:\\f.txt: on a network drive"* ]] || fail "on a network drive: no warning: $out"
[ -e "$net/f.txt" ] && fail "on a network drive: the item is still there"

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
