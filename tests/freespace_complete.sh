#!/usr/bin/env bash
# How much of the deleted data free-space reaches, beside sfill -ll on a copy of the same image, on
# ext4 with 1 KiB blocks (as mkfs picks them for a small drive, with its journal), ext4 with 4 KiB
# blocks, NTFS, exFAT and FAT32, each no larger than the 18 MB of deleted files need (a run's time goes
# with the free space). The free space is fragmented: 400 small files of which every other one is deleted,
# and six deleted files of 300 bytes to 9 MB. The kept files must stay as they were.
# Targets checked: on NTFS (where the file of 300 bytes lies inside its record of the file table),
# exFAT and FAT32 no marker is left; on ext4 fewer markers are left than sfill leaves. Argument: the build directory.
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

for kind in ext4-1k ext4-4k ntfs exfat fat32; do
  fs=${kind%%-*}
  if ! can_mount $fs; then echo "$kind: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  image=$WORK/$kind.img
  mnt=$WORK/$kind
  mkdir -p "$mnt"
  case $kind in
    ext4-1k) truncate -s 64M "$image"; mkfs.ext4 -q -F -b 1024 "$image" ;;
    ext4-4k) truncate -s 256M "$image"; mkfs.ext4 -q -F -b 4096 "$image" ;;
    ntfs) truncate -s 32M "$image"; mkntfs -q -F -f -c 4096 "$image" >/dev/null 2>&1 ;;
    exfat) truncate -s 32M "$image"; mkfs.exfat -c 4096 "$image" >/dev/null ;;
    fat32) truncate -s 32M "$image"; mkfs.vfat -F 32 -S 512 -s 8 "$image" >/dev/null 2>&1 ;;
  esac
  mount_fs $fs "$image" "$mnt" || { fail "$kind: cannot mount"; continue; }
  for i in $(seq 1 400); do marker_bytes "s$i" $((2000 + (i * 37) % 9000)) > "$mnt/small$i"; done
  for n in "${!sizes[@]}"; do marker_bytes "big$((n + 1))" "${sizes[$n]}" > "$mnt/big$((n + 1))"; done
  # On the image before they are deleted (a drive in an appliance writes only when unmounted).
  unmount_fs $fs "$mnt" && mount_fs $fs "$image" "$mnt" || { fail "$kind: cannot mount again"; continue; }
  for i in $(seq 1 2 400); do rm "$mnt/small$i"; done
  rm "$mnt"/big*
  unmount_fs $fs "$mnt"
  [ "$(left_on "$image")" -eq 206 ] || fail "$kind: not every deleted marker is on the image to begin with"
  cp "$image" "$WORK/$kind-sfill.img"

  mount_fs $fs "$image" "$mnt" && map_drive $fs "$WORK" $letter $kind
  before=$(snapshot "$mnt")
  start=$(date +%s.%N)
  out=$(brisan_cli --method zeros free-space $letter: 2>&1); rc=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  [ $rc -eq 0 ] || fail "$kind: free-space exited $rc: $out"
  [ "$(snapshot "$mnt")" = "$before" ] || fail "$kind: kept files changed"
  [ -z "$(find "$mnt" -maxdepth 1 -name '~STUfree*')" ] || fail "$kind: the run's folder is left"
  rm -f "$WINEPREFIX/dosdevices/${letter,,}:"*
  unmount_fs $fs "$mnt"

  ours=$(left_on "$image")
  # sfill writes a FAT32 drive in an appliance too slowly (over ten minutes for 64 MiB).
  if [ $fs = fat32 ] && ! kernel_has vfat; then
    sfill_said="sfill -ll not run: the drive is in an appliance"
  else
    mount_fs $fs "$WORK/$kind-sfill.img" "$mnt"
    start=$(date +%s.%N)
    sfill -ll "$mnt" >/dev/null 2>&1
    sfill_took=$(echo "$(date +%s.%N) - $start" | bc)
    unmount_fs $fs "$mnt"
    theirs=$(left_on "$WORK/$kind-sfill.img")
    sfill_said=$(printf 'sfill -ll %3d (%5.1f s)' "$theirs" "$sfill_took")
  fi
  printf '%-8s markers left of 206: brisan-cli %3d (%5.1f s), %s  %s\n' "$kind" "$ours" "$took" "$sfill_said" "$out"
  case $kind in
    ntfs | exfat | fat32) [ "$ours" -eq 0 ] || fail "$kind: markers left: $(found_on "$image" | tr '\n' ' ')" ;;
    ext4-*) [ "$ours" -lt "$theirs" ] || fail "$kind: $ours markers left, sfill leaves $theirs" ;;
  esac
  rm -f "$image" "$WORK/$kind-sfill.img"
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
