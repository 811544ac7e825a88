#!/usr/bin/env bash
# Shreds marker files and folders on real ext4, NTFS, exFAT and FAT32 images with brisan-cli, then scans the raw
# images: no run of any marker may remain, and nothing of what was shredded may remain.
# Also shows that the slack overwrite wipes marker bytes behind a file's end while the file keeps
# its contents, length and time. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
methods=(zeros random rcmp dod dod7 gutmann ones)

for fs in ext4 ntfs exfat fat32; do
  if ! can_mount $fs; then echo "== $fs: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  letter=X
  make_image $fs 64M "$WORK" $letter || exit 1
  mnt=$WORK/$fs
  echo "== $fs"

  # Marker files of awkward sizes, and a tree with subfolders and a hidden one.
  n=0
  items=()
  # A FAT32 drive in an appliance writes slowly: a smaller big file there.
  big=3000000; [ "$fs" = fat32 ] && ! kernel_has vfat && big=300000
  for size in 1 700 4095 4096 5000 $big; do
    n=$((n + 1))
    marker_bytes "$fs-file$n" $size > "$mnt/file $n.bin"
    items+=("X:\\file $n.bin")
  done
  mkdir -p "$mnt/tree/a/b" "$mnt/tree/.hidden/deep"
  marker_bytes "$fs-tree1" 9000 > "$mnt/tree/t1.dat"
  marker_bytes "$fs-tree2" 4096 > "$mnt/tree/a/t2.dat"
  marker_bytes "$fs-tree3" 12345 > "$mnt/tree/a/b/t3.dat"
  marker_bytes "$fs-tree4" 8000 > "$mnt/tree/.hidden/deep/t4.dat"
  # Slack: marker bytes behind the end of a file's last cluster disappear, the file stays as it was.
  marker_bytes "$fs-keep" 5000 > "$mnt/keep.txt"
  printf 'END-OF-KEEP-%s' $fs >> "$mnt/keep.txt"
  touch -d '2020-02-03 04:05:06' "$mnt/keep.txt"
  before=$(stat -c '%s %Y' "$mnt/keep.txt"); sum=$(md5sum < "$mnt/keep.txt")
  release_image $fs "$WORK" $letter
  for tag in file2 file3 file4 file5 file6 tree1 tree2 tree3 tree4; do
    [ "$(count_marker "$WORK/$fs.img" "$fs-$tag")" -gt 0 ] || fail "$fs: marker $tag is not on the image before shredding"
  done
  plant_slack "$WORK/$fs.img" "END-OF-KEEP-$fs" "$fs-slack" || fail "$fs: cannot plant the slack marker"
  [ "$(count_marker "$WORK/$fs.img" "$fs-slack")" -gt 0 ] || fail "$fs: slack marker not planted"
  mount_image $fs "$WORK" $letter

  # Each method once across the set.
  i=0
  for path in "${items[@]}" 'X:\tree'; do
    method=${methods[$((i % ${#methods[@]}))]}
    i=$((i + 1))
    out=$(brisan_cli --method "$method" shred "$path" 2>&1); rc=$?
    echo "$method: $out" | head -n 1
    [ $rc -eq 0 ] || fail "$fs: brisan-cli --method $method shred $path exited $rc: $out"
  done
  left=$(find "$mnt" -mindepth 1 -not -path "$mnt/lost+found*" -not -name keep.txt | head -n 5)
  [ -z "$left" ] || fail "$fs: left behind: $left"

  out=$(brisan_cli --method dod slack 'X:\keep.txt' 2>&1) || fail "$fs: slack failed: $out"
  after=$(stat -c '%s %Y' "$mnt/keep.txt")
  [ "$after" = "$before" ] || fail "$fs: keep.txt changed from '$before' to '$after'"
  [ "$(md5sum < "$mnt/keep.txt")" = "$sum" ] || fail "$fs: the contents of keep.txt changed"
  release_image $fs "$WORK" $letter

  for tag in file2 file3 file4 file5 file6 tree1 tree2 tree3 tree4 slack; do
    count=$(count_marker "$WORK/$fs.img" "$fs-$tag")
    [ "$count" -eq 0 ] || fail "$fs: $count runs of marker $tag remain on the image"
  done
  echo "$fs: scanned"
done

[ $FAILED -eq 0 ] && echo "PASS: no marker remains" || exit 1
