#!/usr/bin/env bash
# How much of the deleted data free-space reaches, beside sfill -ll on a copy of the same image, on
# ext4 with 1 KiB blocks (as mkfs picks them for a small drive, with its journal), ext4 with 4 KiB
# blocks and NTFS. The free space is fragmented: 400 small files of which every other one is deleted,
# and six deleted files of 300 bytes to 9 MB. The kept files must stay as they were.
# Targets checked: on NTFS no marker is left (the file of 300 bytes lies inside its record of the file
# table); on ext4 fewer markers are left than sfill leaves. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=U
command -v sfill >/dev/null || { echo "SKIP: sfill is not installed"; exit 77; }

sizes=(300 4096 65000 777000 5000000 9000000)
deleted_tags() { seq 1 2 400 | sed 's/^/s/'; seq 1 ${#sizes[@]} | sed 's/^/big/'; }
# The deleted markers found on a raw image, one a line (one read of the image).
found_on() { grep -a -o -E '<(s[0-9]+|big[0-9])>' "$1" | tr -d '<>' | sort -u | grep -x -F -f <(deleted_tags); }
left_on() { found_on "$1" | wc -l; }
snapshot() { (cd "$1" && find . -type f ! -path './lost+found/*' -exec md5sum {} + | sort); }

# mount_at IMAGE FS DIR
mount_at() {
  case $2 in
    ntfs) ntfs-3g "$1" "$3" ;;
    *) mount -o loop "$1" "$3" ;;
  esac
}

for kind in ext4-1k ext4-4k ntfs; do
  image=$WORK/$kind.img
  mnt=$WORK/$kind
  mkdir -p "$mnt"
  case $kind in
    ext4-1k) truncate -s 64M "$image"; mkfs.ext4 -q -F -b 1024 "$image" ;;
    ext4-4k) truncate -s 256M "$image"; mkfs.ext4 -q -F -b 4096 "$image" ;;
    ntfs) truncate -s 64M "$image"; mkntfs -q -F -f -c 4096 "$image" >/dev/null 2>&1 ;;
  esac
  fs=${kind%%-*}
  mount_at "$image" $fs "$mnt" || { fail "$kind: cannot mount"; continue; }
  for i in $(seq 1 400); do marker_bytes "s$i" $((2000 + (i * 37) % 9000)) > "$mnt/small$i"; done
  for n in "${!sizes[@]}"; do marker_bytes "big$((n + 1))" "${sizes[$n]}" > "$mnt/big$((n + 1))"; done
  sync
  for i in $(seq 1 2 400); do rm "$mnt/small$i"; done
  rm "$mnt"/big*
  umount "$mnt"
  [ "$(left_on "$image")" -eq 206 ] || fail "$kind: not every deleted marker is on the image to begin with"
  cp "$image" "$WORK/$kind-sfill.img"

  mount_at "$image" $fs "$mnt"
  ln -sfn "$mnt" "$WINEPREFIX/dosdevices/${letter,,}:"
  before=$(snapshot "$mnt")
  start=$(date +%s.%N)
  out=$(brisan_cli --method zeros free-space $letter: 2>&1); rc=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  [ $rc -eq 0 ] || fail "$kind: free-space exited $rc: $out"
  [ "$(snapshot "$mnt")" = "$before" ] || fail "$kind: kept files changed"
  [ -z "$(find "$mnt" -maxdepth 1 -name '~STUfree*')" ] || fail "$kind: the run's folder is left"
  rm -f "$WINEPREFIX/dosdevices/${letter,,}:"
  umount "$mnt"

  mount_at "$WORK/$kind-sfill.img" $fs "$mnt"
  start=$(date +%s.%N)
  sfill -ll "$mnt" >/dev/null 2>&1
  sfill_took=$(echo "$(date +%s.%N) - $start" | bc)
  umount "$mnt"

  ours=$(left_on "$image")
  theirs=$(left_on "$WORK/$kind-sfill.img")
  printf '%-8s markers left of 206: brisan-cli %3d (%5.1f s), sfill -ll %3d (%5.1f s)  %s\n' \
    "$kind" "$ours" "$took" "$theirs" "$sfill_took" "$out"
  case $kind in
    ntfs) [ "$ours" -eq 0 ] || fail "ntfs: markers left: $(found_on "$image" | tr '\n' ' ')" ;;
    ext4-*) [ "$ours" -lt "$theirs" ] || fail "$kind: $ours markers left, sfill leaves $theirs" ;;
  esac
  rm -f "$image" "$WORK/$kind-sfill.img"
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
