#!/usr/bin/env bash
# On a real ext4 image: a record file on a full drive is a usage error before anything is touched,
# and the free-space fillers pass their read-back verification.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=R
scratch=$BUILD_DIR/scratch/record-full
rm -rf "$scratch"; mkdir -p "$scratch"
trap 'umount "$WORK/ext4" 2>/dev/null; rm -rf "$WORK" "$scratch"; rm -f "$WINEPREFIX/dosdevices/r:"' EXIT

make_image ext4 16M "$WORK" $letter || exit 1
dd if=/dev/zero of="$WORK/ext4/fill" bs=4096 status=none 2>/dev/null
sync
echo secret > "$scratch/victim.txt"
out=$(brisan_cli --report "$letter:\\record.jsonl" shred 'S:\record-full\victim.txt' 2>&1 </dev/null); rc=$?
echo "$out"
[ $rc -eq 2 ] || fail "record on a full drive: exit $rc, not 2: $out"
[[ $out == *"cannot write the record"* ]] || fail "record on a full drive: $out"
[ "$(cat "$scratch/victim.txt")" = secret ] || fail "record on a full drive: the item was touched"

rm "$WORK/ext4/fill"; sync
out=$(brisan_cli --verify --method dod free-space "$letter:" 2>&1 </dev/null); rc=$?
[ $rc -eq 0 ] || fail "verified free space: exit $rc: $out"

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
