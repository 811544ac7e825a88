#!/usr/bin/env bash
# Brisan beside other shredders, on the same loop-mounted ext4 drive in one run:
#  (a) one pseudorandom pass over a 256 MiB file: brisan-cli shred, dd conv=fsync, GNU shred -n 1;
#  (b) a tree of 2,000 files of 1,000 bytes, one pseudorandom pass: brisan-cli shred,
#      GNU shred -u -n 1, srm -ll -r;
#  (c) the free space of a 256 MiB ext4 drive (4 KiB blocks) and of a 64 MiB one (1 KiB blocks, with
#      its journal): brisan-cli free-space (one pseudorandom pass), sfill -ll; time and bytes written.
# Argument: the build directory (scripts/bench runs it inside its virtual display).
set -u
BUILD_DIR=$1
source "$(dirname "$0")/../tests/support/fsimage.sh"
if [ "$(id -u)" -ne 0 ]; then echo "shred benchmark: needs root to mount its drive"; exit 0; fi
WORK=$(mktemp -d)
trap 'umount "$WORK/ext4" 2>/dev/null; rm -rf "$WORK"' EXIT
make_image ext4 900M "$WORK" W || exit 1
mnt=$WORK/ext4

# seconds COMMAND...: wall time of a command in seconds, with three decimals.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}
row() { awk -v name="$1" -v s="$2" -v bytes="$3" 'BEGIN{printf "  %-34s %8.3f s %9.1f MB/s\n", name, s, bytes / s / 1e6}'; }

size=$((256 * 1024 * 1024))
fresh_file() { head -c $size /dev/urandom > "$mnt/big.bin"; sync; }

echo "(a) one pass over a 256 MiB file"
fresh_file; t=$(seconds brisan_cli --method random shred 'W:\big.bin'); row "brisan-cli shred (random, 1 pass)" $t $size
fresh_file; t=$(seconds dd if=/dev/zero of="$mnt/big.bin" bs=1M count=256 conv=fsync,notrunc); row "dd conv=fsync" $t $size
fresh_file; t=$(seconds shred -n 1 "$mnt/big.bin"); row "GNU shred -n 1" $t $size
rm -f "$mnt/big.bin"

echo "(b) a tree of 2,000 files of 1,000 bytes"
make_tree() {
  rm -rf "$mnt/tree"; mkdir -p "$mnt/tree"
  for d in $(seq 1 20); do
    mkdir "$mnt/tree/d$d"
    for f in $(seq 1 100); do head -c 1000 /dev/urandom > "$mnt/tree/d$d/f$f"; done
  done
  sync
}
tree_bytes=2000000
make_tree; t=$(seconds brisan_cli --method random shred 'W:\tree'); row "brisan-cli shred (random, 1 pass)" $t $tree_bytes
make_tree; t=$(seconds bash -c "find '$mnt/tree' -type f -exec shred -u -n 1 {} + && rm -r '$mnt/tree'"); row "GNU shred -u -n 1" $t $tree_bytes
make_tree; t=$(seconds srm -ll -r "$mnt/tree"); row "srm -ll -r" $t $tree_bytes
rm -rf "$mnt/tree"

release_image ext4 "$WORK" W
# written_by DEVICE COMMAND...: runs the command and prints the bytes written to the block device
# meanwhile (from the kernel's count of sectors written), then its wall time.
written_by() {
  local device=$1; shift
  local stat=/sys/block/$(basename "$device")/stat before after t
  sync; before=$(awk '{print $7}' "$stat")
  t=$(seconds "$@")
  sync; after=$(awk '{print $7}' "$stat")
  echo "$(( (after - before) * 512 )) $t"
}
frow() { awk -v name="$1" -v bytes="$2" -v s="$3" -v free="$4" \
  'BEGIN{printf "  %-34s %8.3f s %9.1f MB/s of free space  %8.1f MB written\n", name, s, free / s / 1e6, bytes / 1e6}'; }

# free_space_row LABEL IMAGE_SIZE MKFS_ARGS...: brisan-cli free-space and sfill -ll on the same fresh
# drive, each given the same free space.
free_space_rows() {
  local label=$1 size=$2; shift 2
  echo "(c) free space of $label"
  rm -f "$WORK/fs.img"; truncate -s "$size" "$WORK/fs.img"; mkfs.ext4 -q -F "$@" "$WORK/fs.img"
  mkdir -p "$mnt"; mount -o loop "$WORK/fs.img" "$mnt"; ln -sfn "$mnt" "$WINEPREFIX/dosdevices/w:"
  local device free r
  device=$(findmnt -n -o SOURCE "$mnt")
  free=$(df --output=avail -B1 "$mnt" | tail -n 1)
  r=$(written_by "$device" brisan_cli --method random free-space W:); frow "brisan-cli free-space (random)" $r $free
  r=$(written_by "$device" sfill -ll "$mnt"); frow "sfill -ll" $r $free
  umount "$mnt"
}
free_space_rows "a 256 MiB ext4 drive, 4 KiB blocks" 256M -b 4096
free_space_rows "a 64 MiB ext4 drive, 1 KiB blocks" 64M -b 1024
