#!/usr/bin/env bash
# What the sweep of the deleted files' names costs a free-space run, per folder of the drive: an ext4
# drive of FOLDERS folders (10,000 by default; 100 folders of 100 each, one file in each, and in every
# tenth two more, deleted before the run) is wiped with brisan-cli free-space, one zero pass, with
# --no-name-sweep and without it, RUNS times each (1 by default), with a fresh copy of the drive for
# every run. Prints the median of each, their difference (the names part) and that over the folders.
# Arguments: the build directory (scripts/bench runs it inside its virtual display).
set -u
BUILD_DIR=$1
FOLDERS=${FOLDERS:-10000}
RUNS=${RUNS:-1}
source "$(dirname "$0")/../tests/support/fsimage.sh"
if [ "$(id -u)" -ne 0 ]; then echo "free-space folders benchmark: needs root to mount its drive"; exit 0; fi
WORK=$(mktemp -d)
trap '"$WINESERVER" -k 2>/dev/null; umount "$WORK/ext4" 2>/dev/null; rm -rf "$WORK"' EXIT
letter=W

make_image ext4 256M "$WORK" $letter || exit 1
mnt=$WORK/ext4
perl -e 'my ($root, $count) = @ARGV;
  for my $k (0 .. $count - 1) {
    my $dir = sprintf("%s/d%02d/f%04d", $root, int($k / 100), $k);
    system("mkdir", "-p", $dir) == 0 or die;
    open(my $f, ">", "$dir/kept.txt") or die; print $f "kept $k\n"; close $f;
    next if $k % 10;
    for my $i (1, 2) { open(my $g, ">", "$dir/deleted report $k-$i.docx") or die; print $g "gone\n"; close $g; unlink "$dir/deleted report $k-$i.docx" }
  }' "$mnt" "$FOLDERS"
release_image ext4 "$WORK" $letter
cp "$WORK/ext4.img" "$WORK/clean.img"

"$WINESERVER" -k 2>/dev/null
"$WINESERVER" -p
# seconds COMMAND...: wall time of a command in seconds, with three decimals; its output goes to
# $WORK/out.txt, and a run that did not end well is said on standard error.
seconds() {
  local start end rc
  start=$(date +%s.%N)
  "$@" > "$WORK/out.txt" 2>&1; rc=$?
  end=$(date +%s.%N)
  [ $rc -eq 0 ] || echo "  (exit status $rc: $(tail -n 2 "$WORK/out.txt" | tr '\n' ' '))" >&2
  echo "$start $end" | awk '{printf "%.3f", $2 - $1}'
}
median() { sort -n | awk '{v[NR] = $1} END{print v[int((NR + 1) / 2)]}'; }
# timed ARGS...: the median time of RUNS free-space runs, each on a fresh copy of the drive.
timed() {
  local times=()
  for _ in $(seq "$RUNS"); do
    cp "$WORK/clean.img" "$WORK/ext4.img"
    mount_image ext4 "$WORK" $letter || exit 1
    times+=("$(seconds brisan_cli --method zeros "$@" free-space $letter:)")
    grep -a -E '^names swept' "$WORK/out.txt" >&2
    release_image ext4 "$WORK" $letter
  done
  printf '%s\n' "${times[@]}" | median
}
without=$(timed --no-name-sweep)
with=$(timed)
echo "free-space of a 256 MiB ext4 drive of $FOLDERS folders, one zero pass, median of $RUNS run(s):"
awk -v a="$without" -v b="$with" -v n="$FOLDERS" 'BEGIN{
  printf "  %-34s %9.3f s\n", "--no-name-sweep", a
  printf "  %-34s %9.3f s\n", "with the names part", b
  printf "  %-34s %9.3f s\n", "the names part", b - a
  printf "  %-34s %9.3f ms\n", "per folder", (b - a) * 1000 / n }'
