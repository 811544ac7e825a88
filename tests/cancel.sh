#!/usr/bin/env bash
# A cancelled file is kept, on a real ext4 image: test_cancel cancels marker files there in the first
# pass and in a later one, with and without the progress window, and a folder. The raw image still
# holds what the first pass did not reach; every file is there under its name; shredding them again
# leaves no marker anywhere on the image. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=X
make_image ext4 64M "$WORK" $letter || exit 1
mnt=$WORK/ext4
files=(cancel-pass1-silent.bin cancel-pass1-window.bin cancel-pass3-silent.bin cancel-pass3-window.bin
       cancel-tree/a.bin cancel-tree/sub/b.bin)

out=$(BRISAN_CANCEL_DIR='X:' "$WINELOADER" "$BUILD_DIR/tests/test_cancel.exe" --gtest_color=no 2>&1) ||
  fail "test_cancel on the image: $out"
for f in "${files[@]}"; do [ -f "$mnt/$f" ] || fail "$f is not there under its name"; done
release_image ext4 "$WORK" $letter
for tag in cancel-pass1-silent cancel-pass1-window cancel-tree; do
  [ "$(count_marker "$WORK/ext4.img" "$tag")" -gt 0 ] || fail "the image lost the unwritten part of $tag"
done

mount_image ext4 "$WORK" $letter
out=$(brisan_cli --method zeros shred 'X:\cancel-pass1-silent.bin' 'X:\cancel-pass1-window.bin' \
        'X:\cancel-pass3-silent.bin' 'X:\cancel-pass3-window.bin' 'X:\cancel-tree' 2>&1) ||
  fail "shredding the cancelled items again: $out"
left=$(find "$mnt" -mindepth 1 -not -path "$mnt/lost+found*" | head -n 5)
[ -z "$left" ] || fail "left behind: $left"
release_image ext4 "$WORK" $letter
for tag in cancel-pass1-silent cancel-pass1-window cancel-pass3-silent cancel-pass3-window cancel-tree; do
  count=$(count_marker "$WORK/ext4.img" "$tag")
  [ "$count" -eq 0 ] || fail "$count runs of marker $tag remain after shredding again"
done

[ $FAILED -eq 0 ] && echo "PASS: cancelled files are kept and shredded again" || exit 1
