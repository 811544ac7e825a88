#!/usr/bin/env bash
# Brisan beside other shredders, on the same loop-mounted ext4 drive in one run, with the Wine server
# started beforehand and Wine's own start-up timed beside the runs:
#  (a) one pseudorandom pass over a 1 GiB file: brisan-cli shred, dd conv=fsync, GNU shred -n 1; and
#      brisan-cli shred --verify, as a ratio to the run without it;
#  (b) a tree of 2,000 files of 1,000 bytes, one pseudorandom pass: brisan-cli shred,
#      GNU shred -u -n 1, srm -ll -r; brisan-cli shred --verify as a ratio to the run without it; and
#      the Wine server requests per small file;
#  (c) 200 files of 64 KiB, the same three;
#  (d) the free space of a 256 MiB ext4 drive (4 KiB blocks) and of a 64 MiB one (1 KiB blocks, with
#      its journal): brisan-cli free-space (one pseudorandom pass), sfill -ll; time and bytes written;
#  (e) the name sweep's share of a run (measured before (d), on the drive of (a) to (c)): 2,000 files
#      of 1,000 bytes in 2 folders, and one file in a folder of 10,000 entries, each shredded with and
#      without the sweep;
#  (f) the floor: brisan-cli against a minimal destroy loop (destroy_loop.exe, built beside it), as
#      the median of a few runs each: 2,000 files of 1,000 bytes in 2 folders (also beside shred -u
#      and srm), 4,000 and 20,000 files in one folder (and how the time per file grows from 2,000 to
#      20,000), and 1 GiB against dd, alone and followed by the emptying and deletion that the
#      deletion step does.
# Server requests are counted from a traced run (a run that starts the server with WINEDEBUG=+server
# gets a line for each request, "name( fields )", and one for its reply, "name() = status"): the
# requests of a run on 200 files less those of a run on one file, over 199. Each request is one round
# trip to the server; counting the reply lines too gives twice the figure.
# Arguments: the build directory (scripts/bench runs it inside its virtual display), and "floor" to
# run (f) alone.
set -u
BUILD_DIR=$1
ONLY=${2:-}
source "$(dirname "$0")/../tests/support/fsimage.sh"
if [ "$(id -u)" -ne 0 ]; then echo "shred benchmark: needs root to mount its drive"; exit 0; fi
WORK=$(mktemp -d)
trap '"$WINESERVER" -k 2>/dev/null; umount "$WORK/ext4" 2>/dev/null; rm -rf "$WORK"' EXIT
make_image ext4 2G "$WORK" W || exit 1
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
# ratio LABEL OURS THEIRS: how many times the other tool's time ours is (above 1: Brisan is faster).
ratio() { awk -v name="$1" -v a="$2" -v b="$3" 'BEGIN{printf "  %-34s %8.2f x\n", name, b / a}'; }

# A persistent server, so that no run pays for starting it.
"$WINESERVER" -k 2>/dev/null
"$WINESERVER" -p
"$WINELOADER" cmd /c exit >/dev/null 2>&1
echo "Wine start-up (cmd /c exit): $(seconds "$WINELOADER" cmd /c exit) s, in every brisan-cli time below"

size=$((1024 * 1024 * 1024))
fresh_file() { head -c $size /dev/urandom > "$mnt/big.bin"; sync; }

# median: the middle one of the numbers on standard input.
median() { sort -n | awk '{v[NR] = $1} END{print v[int((NR + 1) / 2)]}'; }
# flat_folder FOLDER COUNT: COUNT fresh files of 1,000 bytes in one folder, made by one process.
flat_folder() {
  mkdir -p "$1"
  perl -e 'open(my $r, "<", "/dev/urandom") or die; for my $i (1 .. $ARGV[1]) {
    read($r, my $b, 1000); open(my $f, ">", "$ARGV[0]/f$i") or die; print $f $b; close $f }' "$1" "$2"
  sync
}
# floor_times RUNS SETUP ITEMS...: the median times of brisan-cli and of the loop on the items, each
# run after SETUP, in turn, RUNS times; prints "brisan loop".
FLOOR_RUNS=${FLOOR_RUNS:-3}
floor_times() {
  local runs=$1 setup=$2 ours=() loop=(); shift 2
  for _ in $(seq "$runs"); do
    eval "$setup"; ours+=("$(seconds brisan_cli --method random shred "$@")")
    eval "$setup"; loop+=("$(seconds "$WINELOADER" "$BUILD_DIR/bench/destroy_loop.exe" "$@")")
  done
  echo "$(printf '%s\n' "${ours[@]}" | median) $(printf '%s\n' "${loop[@]}" | median)"
}
frow3() { awk -v name="$1" -v a="$2" -v b="$3" 'BEGIN{printf "  %-38s %8.3f s %8.3f s %8.2f\n", name, a, b, a / b}'; }
floor_section() {
  echo "(f) the floor: brisan-cli --method random against the minimal destroy loop, medians of $FLOOR_RUNS runs"
  echo "  (20,000 files: one run, as each takes minutes)"
  echo "  (a shared machine: single runs differ by a fifth or more)"
  printf '  %-38s %10s %10s %8s\n' "" brisan-cli loop ratio
  local two four twenty
  # two_folders: 2,000 fresh files of 1,000 bytes, in the folders d1 and d2 of flat.
  two_folders() { rm -rf "$mnt/flat"; flat_folder "$mnt/flat/d1" 1000; flat_folder "$mnt/flat/d2" 1000; }
  two=$(floor_times "$FLOOR_RUNS" two_folders 'W:\flat\d1' 'W:\flat\d2')
  frow3 "2,000 files of 1,000 bytes, 2 folders" $two
  # The same files beside GNU shred -u and srm, medians as above.
  local shreds=() srms=()
  for _ in $(seq "$FLOOR_RUNS"); do
    two_folders; shreds+=("$(seconds bash -c "shred -u -n 1 '$mnt'/flat/d1/* '$mnt'/flat/d2/* && rm -r '$mnt/flat'")")
    two_folders; srms+=("$(seconds srm -ll -r "$mnt/flat")")
  done
  local mine=${two%% *}
  awk -v a="$mine" -v b="$(printf '%s\n' "${shreds[@]}" | median)" \
    'BEGIN{printf "  %-38s %8.3f s %8.3f s %8.2f (GNU shred -u -n 1; above 1: Brisan is faster)\n", "  the same against shred -u", a, b, b / a}'
  awk -v a="$mine" -v b="$(printf '%s\n' "${srms[@]}" | median)" \
    'BEGIN{printf "  %-38s %8.3f s %8.3f s %8.2f (srm -ll -r)\n", "  the same against srm -ll", a, b, b / a}'
  four=$(floor_times "$FLOOR_RUNS" "rm -rf '$mnt/flat'; flat_folder '$mnt/flat' 4000" 'W:\flat')
  frow3 "4,000 files in one folder" $four
  twenty=$(floor_times 1 "rm -rf '$mnt/flat'; flat_folder '$mnt/flat' 20000" 'W:\flat')
  frow3 "20,000 files in one folder" $twenty
  awk -v t="$twenty" -v w="$two" 'BEGIN{split(t, a, " "); split(w, b, " ");
    printf "  %-38s %8.2f x %8.2f x\n", "time per file, 20,000 over 2,000", a[1] / b[1] / 10, a[2] / b[2] / 10}'
  rm -rf "$mnt/flat"
  # dd leaves the file as it is; the deletion step empties and deletes it, which takes time of its
  # own. So dd is timed a second way, followed by the same two steps.
  local ours=() dd=() ddgone=()
  for _ in $(seq "$FLOOR_RUNS"); do
    fresh_file; ours+=("$(seconds brisan_cli --method random shred 'W:\big.bin')")
    fresh_file; dd+=("$(seconds dd if=/dev/zero of="$mnt/big.bin" bs=1M count=1024 conv=fsync,notrunc)")
    fresh_file; ddgone+=("$(seconds bash -c 'dd if=/dev/zero of="$0" bs=1M count=1024 conv=fsync,notrunc &&
      truncate -s 0 "$0" && rm "$0"' "$mnt/big.bin")")
  done
  rm -f "$mnt/big.bin"
  mine=$(printf '%s\n' "${ours[@]}" | median)
  awk -v a="$mine" -v b="$(printf '%s\n' "${dd[@]}" | median)" \
    'BEGIN{printf "  %-38s %8.3f s %8.3f s %8.2f (brisan-cli rate over dd rate)\n", "1 GiB, one pass, against dd conv=fsync", a, b, b / a}'
  awk -v a="$mine" -v b="$(printf '%s\n' "${ddgone[@]}" | median)" \
    'BEGIN{printf "  %-38s %8.3f s %8.3f s %8.2f\n", "  against dd, then emptied and deleted", a, b, b / a}'
}
if [ "$ONLY" = floor ]; then floor_section; exit 0; fi

echo "(a) one pass over a 1 GiB file"
fresh_file; ours=$(seconds brisan_cli --method random shred 'W:\big.bin'); row "brisan-cli shred (random, 1 pass)" $ours $size
fresh_file; dd=$(seconds dd if=/dev/zero of="$mnt/big.bin" bs=1M count=1024 conv=fsync,notrunc); row "dd conv=fsync" $dd $size
fresh_file; shred=$(seconds shred -n 1 "$mnt/big.bin"); row "GNU shred -n 1" $shred $size
ratio "brisan-cli against dd" $ours $dd
ratio "brisan-cli against shred" $ours $shred
fresh_file; verified=$(seconds brisan_cli --verify --method random shred 'W:\big.bin')
row "brisan-cli shred --verify" $verified $size
ratio "--verify, time with it over without" $ours $verified
rm -f "$mnt/big.bin"

# make_tree COUNT BYTES: COUNT files of BYTES in folders of 100.
make_tree() {
  local count=$1 bytes=$2 d f
  rm -rf "$mnt/tree"; mkdir -p "$mnt/tree"
  for d in $(seq 1 $(( (count + 99) / 100 ))); do
    mkdir "$mnt/tree/d$d"
    for f in $(seq 1 $(( count - (d - 1) * 100 < 100 ? count - (d - 1) * 100 : 100 ))); do
      head -c "$bytes" /dev/urandom > "$mnt/tree/d$d/f$f"
    done
  done
  sync
}
# small_files LABEL COUNT BYTES: brisan-cli beside shred -u and srm on the same tree.
small_files() {
  local label=$1 count=$2 bytes=$3 ours shred srm
  echo "$label"
  make_tree $count $bytes; ours=$(seconds brisan_cli --method random shred 'W:\tree'); row "brisan-cli shred (random, 1 pass)" $ours $((count * bytes))
  make_tree $count $bytes; shred=$(seconds bash -c "find '$mnt/tree' -type f -exec shred -u -n 1 {} + && rm -r '$mnt/tree'"); row "GNU shred -u -n 1" $shred $((count * bytes))
  make_tree $count $bytes; srm=$(seconds srm -ll -r "$mnt/tree"); row "srm -ll -r" $srm $((count * bytes))
  ratio "brisan-cli against shred -u" $ours $shred
  ratio "brisan-cli against srm -ll" $ours $srm
  rm -rf "$mnt/tree"
}
small_files "(b) a tree of 2,000 files of 1,000 bytes" 2000 1000
make_tree 2000 1000; plain=$(seconds brisan_cli --method random shred 'W:\tree')
make_tree 2000 1000; verified=$(seconds brisan_cli --verify --method random shred 'W:\tree')
row "brisan-cli shred --verify" $verified $((2000 * 1000))
ratio "--verify, time with it over without" $plain $verified
rm -rf "$mnt/tree"

# requests_for COUNT: server requests of one brisan-cli run over COUNT small files, traced. The run
# starts the server itself, which then writes the requests to the run's standard error; the server's
# own start-up is in every count alike.
requests_for() {
  make_tree "$1" 1000
  "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w
  WINEDEBUG=+server brisan_cli --method random shred 'W:\tree' > /dev/null 2> "$WORK/trace.txt"
  "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w
  grep -cE '^[0-9a-f]{4}: [a-z_]+\( ' "$WORK/trace.txt"
  rm -rf "$mnt/tree" "$WORK/trace.txt"
}
one=$(requests_for 1); many=$(requests_for 200)
echo "  Wine server requests per small file: $(( (many - one) / 199 )) (200 files: $many, one file: $one)"
"$WINESERVER" -p
"$WINELOADER" cmd /c exit >/dev/null 2>&1

small_files "(c) 200 files of 64 KiB" 200 65536

# The name sweep's share of a run: the same run with and without the sweep, on the same fresh files.
# fill_folders COUNT FOLDERS: COUNT files of 1,000 bytes spread over the folders d1, d2, ... of sweep.
fill_folders() {
  local count=$1 folders=$2 d f
  rm -rf "$mnt/sweep"
  for d in $(seq 1 "$folders"); do
    mkdir -p "$mnt/sweep/d$d"
    for f in $(seq 1 $((count / folders))); do head -c 1000 /dev/urandom > "$mnt/sweep/d$d/f$f"; done
  done
  sync
}
# sweep_share LABEL SETUP ITEMS...: times brisan-cli shred of the items after SETUP, without and with
# the sweep, three times each in turn (the first run meets cold caches, and the drive's write-back
# makes single runs differ by a fifth), and prints the sweep's share of the run from the fastest time
# of each.
sweep_share() {
  local label=$1 setup=$2 with=1e9 without=1e9 t; shift 2
  echo "$label"
  for _ in 1 2 3; do
    eval "$setup"; t=$(seconds brisan_cli --method random --no-name-sweep shred "$@"); without=$(awk -v a="$t" -v b="$without" 'BEGIN{print (a < b) ? a : b}')
    eval "$setup"; t=$(seconds brisan_cli --method random shred "$@"); with=$(awk -v a="$t" -v b="$with" 'BEGIN{print (a < b) ? a : b}')
  done
  awk -v a="$with" -v b="$without" 'BEGIN{printf "  with the sweep %8.3f s, without %8.3f s: the sweep takes %.1f%% of the run\n", a, b, (a - b) / a * 100}'
}
sweep_share "(e) the name sweep: 2,000 files of 1,000 bytes in 2 folders" "fill_folders 2000 2" 'W:\sweep\d1' 'W:\sweep\d2'
# One file beside 9,999 others: only the one is shredded, its folder swept.
sweep_share "(e) the name sweep: one file in a folder of 10,000 entries" \
  "[ -e '$mnt/sweep/d1/f10000' ] || fill_folders 10000 1; head -c 1000 /dev/urandom > '$mnt/sweep/d1/f1'" 'W:\sweep\d1\f1'
rm -rf "$mnt/sweep"

floor_section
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
  echo "(d) free space of $label"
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
