#!/usr/bin/env bash
# free-space on real ext4, NTFS, exFAT and FAT32 images when things go wrong: the program is killed (SIGKILL to its
# Wine process) while the drive fills, while a filler is overwritten, while the fillers are removed
# and (NTFS) once the tree that takes the free file records is growing; the next run must give the
# drive's free space back and leave nothing behind. Two runs at once on one drive: the second fails
# at once, the first goes on until it is cancelled and leaves nothing. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=V

avail() { df --output=avail -B1 "$1" | tail -n 1; }
# What a drive has free plus what its own tables took: NTFS never gives back the file records that
# a run's many files added to its master file table (how many depends on where a kill fell), nor
# the index blocks that the root folder grew for the names of the run's files and of its name
# sweep, so those are counted as free. Read from the image, unmounted and mounted again for it.
# Fails, saying why on standard error, when the image cannot be mounted again.
free_and_tables() {
  local fs=$1 free tables=0
  free=$(avail "$WORK/$fs")
  if [ "$fs" = ntfs ]; then
    release_image $fs "$WORK" $letter
    tables=$( { ntfsinfo -i 0 "$WORK/$fs.img"; ntfsinfo -i 5 "$WORK/$fs.img"; } 2>/dev/null |
      awk '/^Dumping attribute \$(DATA|BITMAP|INDEX_ALLOCATION)/ && / record (0|5) / { want = 1 }
           want && /Allocated size:/ { sum += $3; want = 0 } END { print sum + 0 }')
    mount_image $fs "$WORK" $letter || { echo "$fs: cannot mount the image again" >&2; return 1; }
  fi
  echo $((free + tables))
}
run_folder() { find "$1" -maxdepth 1 -name '~STUfree*.tmp' | head -n 1; }
# The folder of the run that is going on: the one whose lock is there.
live_folder() { local lock; lock=$(find "$1" -maxdepth 2 -name '~STUlock' 2>/dev/null | head -n 1); [ -n "$lock" ] && dirname "$lock"; }
# Anything in the root but the run's folder and what the test made.
strays() { find "$1" -mindepth 1 -maxdepth 1 ! -name 'lost+found' ! -name kept ! -name '~STUfree*.tmp'; }

# kill_when FS WHAT METHOD CONDITION: starts a run and kills it once CONDITION (a bash test on
# $folder) holds. The run's folder is looked for once; after that only CONDITION is polled, since a
# listing of a busy FUSE drive may take longer than a short phase of the run lasts. A run that ends
# before CONDITION was seen is started again, up to three times.
kill_when() {
  local fs=$1 what=$2 method=$3 condition=$4 mnt=$WORK/$1 folder="" held=0 attempt cli
  for attempt in 1 2 3; do
    brisan_cli --method "$method" free-space $letter: >/dev/null 2>&1 &
    cli=$!
    folder=""
    local deadline=$((SECONDS + 120))
    while [ $SECONDS -lt $deadline ]; do
      [ -n "$folder" ] || folder=$(live_folder "$mnt")
      if [ -n "$folder" ] && eval "$condition"; then held=1; break; fi
      kill -0 $cli 2>/dev/null || break
      sleep 0.002
    done
    # The run's Wine process is the child of the subshell that started it.
    stop_cli KILL $cli
    [ $held -eq 1 ] && break
    echo "$fs: the run ended before it could be killed $what (attempt $attempt)"
  done
  [ $held -eq 1 ] || fail "$fs: three runs ended before they could be killed $what"
  echo "$fs: killed $what: $(ls "$folder" 2>/dev/null | head -c 200 | tr '\n' ' ')"
  # A run killed at its very end, in its name sweep, leaves the sweep's empty files and their folders
  # in the root; the next run's sweep takes them away, which the test checks after that run.
  local stray; stray=$(strays "$mnt" | grep -v '/~STUsweep[^/]*$')
  [ -z "$stray" ] || fail "$fs: killed $what, the run left $stray outside its folder"
}

for fs in ext4 ntfs exfat fat32; do
  if ! can_mount $fs; then echo "$fs: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  make_image $fs 64M "$WORK" $letter || exit 1
  mnt=$WORK/$fs
  mkdir -p "$mnt/kept"; head -c 100000 /dev/urandom > "$mnt/kept/data.bin"
  sum=$(md5sum < "$mnt/kept/data.bin")
  # A first clean run, so that the file system's own tables have grown to what a run needs (NTFS
  # never gives back the file records it adds).
  brisan_cli --method zeros free-space $letter: >/dev/null 2>&1 || fail "$fs: the first run failed"
  before=$(free_and_tables $fs) || fail "$fs: cannot count the free space before the kills"

  kill_when $fs "while the drive fills" zeros '[ -e "$folder/~STUtmp.1" ]'
  kill_when $fs "while a filler is overwritten" gutmann \
    '[ -e "$folder/~STUtmp.1" ] && [ "$(stat -c %s "$folder/~STUtmp.1")" -ge 5000000 ] && sleep 0.3'
  # The first filler goes first; the poll may miss the removal on a fast drive and find the second
  # round's fillers instead, which is also part of the clean-up.
  kill_when $fs "while the fillers are removed" zeros \
    '[ ! -e "$folder/~STUtmp.1" ] && [ -n "$(ls "$folder" | grep -v -x -e "~STUlock")" ]'
  # Only NTFS has free records for the tree once the drive is full.
  [ $fs = ntfs ] && kill_when $fs "once the record tree grows" zeros '[ -d "$folder/~STUrec" ]'

  # A kill between a run's folder and its mark, or between the mark's removal and the folder's, leaves
  # an empty folder of a run's name, which no run removes (it may be somebody's): shown, and removed here.
  for left in $(find "$mnt" -maxdepth 1 -type d -name '~STUfree*.tmp'); do
    if [ -z "$(ls -A "$left" | grep -v -x '~STUowner')" ] && [ ! -s "$left/~STUowner" ]; then
      echo "$fs: a kill left $(basename "$left") with nothing in it"; rm -rf "$left"
    fi
  done
  out=$(brisan_cli --method zeros free-space $letter: 2>&1); rc=$?
  echo "$fs: after the kills: $out"
  [ $rc -eq 0 ] || fail "$fs: the run after the kills exited $rc: $out"
  [ -z "$(run_folder "$mnt")" ] || fail "$fs: a run's folder is left: $(ls -R "$(run_folder "$mnt")" | head)"
  [ -z "$(strays "$mnt")" ] || fail "$fs: left behind: $(strays "$mnt")"
  after=$(free_and_tables $fs) || fail "$fs: cannot count the free space after the next run"
  [ $((before - after)) -le 4096 ] && [ $((after - before)) -le 4096 ] ||
    fail "$fs: free space (with what its tables took) was $before bytes before the kills and is $after after the next run"

  # Two runs at once: the second fails at once and touches nothing; the first goes on until it is
  # cancelled (35 passes outlast the second run's start on any machine), and then leaves nothing.
  brisan_cli --method gutmann free-space $letter: > "$WORK/first.txt" 2>&1 &
  first=$!
  # A drive in an appliance may take many seconds to show the first run's lock.
  for _ in $(seq 1 6000); do [ -n "$(live_folder "$mnt")" ] && break; sleep 0.01; done
  [ -n "$(live_folder "$mnt")" ] || fail "$fs: the first run took no lock within a minute"
  out=$(brisan_cli --method zeros free-space $letter: 2>&1); rc=$?
  echo "$fs: second run: $out"
  [ $rc -eq 1 ] || fail "$fs: the second run exited $rc: $out"
  [[ $out == *"another free-space run is using drive $letter:"* ]] || fail "$fs: the second run said: $out"
  kill -0 $first 2>/dev/null || fail "$fs: the first run had ended before the second began"
  stop_cli INT $first; rc=$?
  [ $rc -eq 3 ] || fail "$fs: the first run, cancelled, exited $rc: $(cat "$WORK/first.txt")"
  [ -z "$(run_folder "$mnt")" ] && [ -z "$(strays "$mnt")" ] || fail "$fs: two runs left $(ls "$mnt")"
  [ "$(md5sum < "$mnt/kept/data.bin")" = "$sum" ] || fail "$fs: the kept file changed"
  release_image $fs "$WORK" $letter
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
