#!/usr/bin/env bash
# Brisan beside other shredders, on the same loop-mounted ext4 drive in one run:
#  (a) one pseudorandom pass over a 256 MiB file: brisan-cli shred, dd conv=fsync, GNU shred -n 1;
#  (b) a tree of 2,000 files of 1,000 bytes, one pseudorandom pass: brisan-cli shred,
#      GNU shred -u -n 1, srm -ll -r;
#  (c) the free space of a 256 MiB drive: brisan-cli free-space (one pseudorandom pass), sfill -ll.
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
echo "(c) free space of a 256 MiB drive"
make_image ext4 256M "$WORK" W || exit 1
free=$(df --output=avail -B1 "$mnt" | tail -n 1)
t=$(seconds brisan_cli --method random free-space W:); row "brisan-cli free-space (random)" $t $free
t=$(seconds sfill -ll "$mnt"); row "sfill -ll" $t $free
release_image ext4 "$WORK" W
