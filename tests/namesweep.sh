#!/usr/bin/env bash
# The name sweep on real images: brisan-cli shreds files whose names are markers, then the raw image
# is scanned for every shredded name, in UTF-16 and UTF-8. Each NTFS case runs twice on a fresh image,
# with --no-name-sweep (what the deletion step alone leaves, shown) and with the sweep (no name may be
# left in the freed file records, and what stays elsewhere is shown with the reason); the files that
# were not shredded must be there unchanged, names included. On ext4 (with its journal) what is left
# is shown with the reason. On FAT32 and exFAT the freed directory entries are read raw and through
# fls (below). Also: a run killed during its sweep, then a run in
# the same folder; and a drive that cannot be written, whose sweep is a warning, not a failure.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
source "$(dirname "$0")/support/leftnames.sh"
begin_image_test
letter=X

# pad TEXT LENGTH: the text, then "abcdefghij" repeated, cut to the length.
pad() { local s=$1; while [ ${#s} -lt "$2" ]; do s=${s}abcdefghij; done; printf '%s' "${s:0:$2}"; }

# Each case makes its folder on the mounted image and writes three lists: $WORK/items (what to shred,
# as Windows paths), $WORK/gone (the names that must go, those too short to tell apart from other
# bytes left out) and $WORK/kept (paths below the image's root of files that must stay).
# add_gone DIR NAME: a marker file to shred, named in all three lists as needed.
add_gone() { printf 'secret %s\n' "$2" > "$mnt/$1/$2"; printf 'X:\\%s\\%s\n' "${1//\//\\}" "$2" >> "$WORK/items"; echo "$2" >> "$WORK/gone"; }
add_kept() { printf 'kept %s\n' "$2" > "$mnt/$1/$2"; echo "$1/$2" >> "$WORK/kept"; }

case_folder() {
  mkdir "$mnt/docs"
  for i in $(seq -w 1 12); do add_gone docs "QZdocs $i tax return 2026.pdf"; done
  for i in 1 2 3; do add_kept docs "kept letter $i.txt"; done
}
case_tree() {
  mkdir -p "$mnt/QZtreeTop/QZtreeDirA/QZtreeDirB" "$mnt/QZtreeTop/.QZtreeHidden"
  add_gone QZtreeTop "QZtree file one.doc"
  add_gone QZtreeTop/QZtreeDirA "QZtree file two.doc"
  add_gone QZtreeTop/QZtreeDirA/QZtreeDirB "QZtree file three.doc"
  add_gone QZtreeTop/.QZtreeHidden "QZtree hidden four.doc"
  # The folders go with the tree: only the top one is named.
  grep -v '^X:\\QZtreeTop\\' "$WORK/items" > "$WORK/items.other"
  { cat "$WORK/items.other"; printf 'X:\\QZtreeTop\n'; } > "$WORK/items"
  printf '%s\n' QZtreeTop QZtreeDirA QZtreeDirB .QZtreeHidden >> "$WORK/gone"
  add_kept . "kept beside the tree.txt"
}
case_lengths() {
  mkdir "$mnt/len"
  local length
  for length in 1 3; do touch "$mnt/len/$(pad q "$length")"; printf 'X:\\len\\%s\n' "$(pad q "$length")" >> "$WORK/items"; done
  for length in 8 31 64 127 200 240; do add_gone len "$(pad "QZ$length-" "$length")"; done
  add_kept len "kept.txt"
}
case_unicode() {
  mkdir "$mnt/uni"
  add_gone uni 'Ωmega QZ файл 文件.txt'
  add_gone uni 'Überweisung QZ Steuer 2026.pdf'
  add_gone uni 'QZ 😀 naïve café ✓.doc'
  add_kept uni 'kept ÄÖÜ 😀.txt'
}
# Ten names among 300 others, all made in no order, so that they sort into the middle of the index
# and copies of them lie in blocks that hold other names now.
case_middle() {
  mkdir "$mnt/mid"
  local i letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ
  for i in $(seq 1 310 | shuf --random-source=<(yes)); do
    if [ $((i % 31)) -eq 0 ]; then add_gone mid "${letters:$((i % 26)):1}QZmid $i secret plan.pdf"
    else add_kept mid "${letters:$((i % 26)):1} report $i draft.docx"; fi
  done
}
# More than a thousand entries, of which 50 are shredded. The names are their own short names: Wine
# makes short names from a hash that many similar long names share.
case_large() {
  mkdir "$mnt/big"
  local i
  for i in $(seq -w 1 1100); do
    if [ $((10#$i % 22)) -eq 0 ]; then add_gone big "QZB$i.TXT"; else printf 'kept\n' > "$mnt/big/K$i.TXT"; echo "big/K$i.TXT" >> "$WORK/kept"; fi
  done
}

# A folder as a person keeps it: each shredded file lies between two that stay, so that each name
# leaves a gap of its own in a FAT folder, with names of one slot to twenty (a short name, a long
# one, a Unicode one), and a 3-deep tree of folders in it, with a file in the deepest, shredded as one
# item. Files are shredded under their short names, and the sweep must take their long ones.
case_documents() {
  mkdir -p "$mnt/Documents/QZdocTreeA/QZdocTreeB/QZdocTreeC"
  local n=0 length
  for length in 5 12 13 14 26 27 40 64 100 150 200 240; do
    n=$((n + 1))
    add_kept Documents "kept $n.txt"
    add_gone Documents "$(pad "QZd$n-" "$length")"
  done
  add_gone Documents/QZdocTreeA/QZdocTreeB/QZdocTreeC 'QZdoc Überweisung файл 文件 😀.pdf'
  grep -v '^X:\\Documents\\QZdocTreeA\\' "$WORK/items" > "$WORK/items.other"
  { cat "$WORK/items.other"; printf 'X:\\Documents\\QZdocTreeA\n'; } > "$WORK/items"
  printf '%s\n' QZdocTreeA QZdocTreeB QZdocTreeC >> "$WORK/gone"
  add_kept Documents "zz kept last.txt"
}

snapshot() { (cd "$mnt" && tr '\n' '\0' < "$WORK/kept" | xargs -0 -r md5sum); }

# run_case FS CASE SWEEP: plants the case on a fresh image, shreds it (SWEEP is "sweep" or
# "no-sweep") and scans the image; leaves what is left in $WORK/left. CASE may name several cases,
# joined by "+", which share one image.
run_case() {
  local fs=$1 case=$2 sweep=$3 out rc before items=() one
  : > "$WORK/items"; : > "$WORK/gone"; : > "$WORK/kept"
  mnt=$WORK/$fs
  make_image $fs 64M "$WORK" $letter || exit 1
  if [ "$fs" = ext4 ]; then
    # With its journal, as mkfs makes ext4 by default (make_image leaves it out).
    umount "$mnt" && mkfs.ext4 -q -F -b 4096 "$WORK/ext4.img" && mount -o loop "$WORK/ext4.img" "$mnt" || exit 1
  fi
  for one in ${case//+/ }; do "case_$one"; done
  sync
  before=$(snapshot)
  mapfile -t items < "$WORK/items"
  if [ "$sweep" = sweep ]; then out=$(brisan_cli shred "${items[@]}" 2>&1); else out=$(brisan_cli --no-name-sweep shred "${items[@]}" 2>&1); fi
  rc=$?
  [ $rc -eq 0 ] || fail "$fs $case: brisan-cli exited $rc: $(grep -v '^shredded' <<<"$out")"
  if [ "$sweep" = sweep ]; then
    grep -q -x 'names swept in [1-9][0-9]* folders' <<<"$out" || fail "$fs $case: no sweep said: $(tail -n 2 <<<"$out")"
    # A folder whose sweep failed is only a warning to the command, and the names it leaves would
    # show below without the reason.
    ! grep -q '^warning:' <<<"$out" || fail "$fs $case: $(grep '^warning:' <<<"$out" | head -n 3 | tr '\n' ' ')"
  else
    ! grep -q 'names swept' <<<"$out" || fail "$fs $case: --no-name-sweep swept: $(tail -n 1 <<<"$out")"
  fi
  if [[ $fs == *fat* ]]; then
    # And one file without the sweep, whose last entry stays to show its stamp.
    mkdir "$mnt/stamp" && printf 'x\n' > "$mnt/stamp/stamped.txt" &&
      brisan_cli --no-name-sweep shred 'X:\stamp\stamped.txt' >/dev/null 2>&1 || fail "$fs: cannot shred stamp\\stamped.txt"
  fi
  [ "$(snapshot)" = "$before" ] || fail "$fs $case: a file that was not shredded changed"
  [ -z "$(find "$mnt" -name '~STUsweep*')" ] || fail "$fs $case: sweep files stay: $(find "$mnt" -name '~STUsweep*' | head -n 3)"
  release_image $fs "$WORK" $letter
  : > "$WORK/journal"
  [ "$fs" = ext4 ] && debugfs -R 'blocks <8>' "$WORK/ext4.img" > "$WORK/journal" 2>/dev/null
  sed 's|.*/||' "$WORK/kept" > "$WORK/keptnames"
  if [[ $fs == *fat* ]]; then
    left_on_fat $fs
  else
    names_on "$WORK/$fs.img" "$WORK/gone" "$WORK/journal" > "$WORK/left"
    [ "$(names_on "$WORK/$fs.img" "$WORK/keptnames" | wc -l)" -eq "$(wc -l < "$WORK/keptnames")" ] ||
      fail "$fs $case: a name of a file that was not shredded is missing from the image"
  fi
  echo "$fs $case, $sweep: $(wc -l < "$WORK/left") of $(wc -l < "$WORK/gone") shredded names left$(
    [ -s "$WORK/left" ] && printf ' (%s)' "$(cut -f2 "$WORK/left" | tr '\n' ' ' | sed 's/ $//')")"
}

# Each case with the places where shredded names may stay after the sweep, because no file made in
# the folder reaches them:
# - the unused end of the folder's own record, from when its index lay there: ntfs-3g moves a growing
#   index to another record of the folder and never writes that end again;
# - in a folder of many entries, the last bytes of an index block (less than one entry of the sweep,
#   "index-end"):
#   a block splits when the next entry does not fit, so no entry ever reaches them again, and a block
#   that split during the folder's growth keeps there a copy of the half it moved out;
# - in the large case, whose names were made in order, anywhere in the unused part of the blocks of
#   the names made before them: each of those blocks split while the shredded names sorted into its
#   upper half, and no name sorts into it again but its own neighbours'. The sweep reaches the blocks
#   about one block's worth of entries before each shredded name, not every block of the folder.
# Anywhere else (the freed file records, the rest of the index blocks, those of the destroyed folders
# above all) no name may stay.
for row in "folder folder-record" "tree" "documents folder-record" "lengths folder-record" "unicode folder-record" "middle folder-record index-end" \
            "large folder-record index index-end"; do
  read -r case allowed <<<"$row"
  run_case ntfs $case no-sweep
  run_case ntfs $case sweep
  for place in $(cut -f2 "$WORK/left" | tr ' ' '\n' | cut -d: -f1 | sort -u); do
    [[ " $allowed " == *" $place "* ]] || fail "ntfs $case: names left in $place: $(grep "$place:" "$WORK/left" | head -n 3)"
  done
done

run_case ext4 folder sweep
echo "  (ext4: the journal keeps copies of the folder's blocks as they were, which no program can reach)"

# FAT32 and exFAT, every case but the large one on one image (a FAT32 drive may be mounted in an
# appliance that takes long to start and writes slowly). A freed directory entry keeps its piece of
# the name until a new name is put there, and the sweep must reach every one. The entry of the deletion
# step's last name keeps the 1980 stamp where the driver writes times when they are set (exfat-fuse;
# one file is shredded without the sweep, which would take its entry).
# Wine calls an exFAT drive NTFS; the sweep tells it from the first sector of the drive's device.
for fs in fat32 exfat; do
  if ! can_mount $fs; then echo "$fs: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  run_case $fs folder+tree+lengths+unicode+middle+documents sweep
  [ -s "$WORK/left" ] && fail "$fs: names left: $(head -n 3 "$WORK/left" | tr '\n' ' ')"
  [ -s "$WORK/stamps" ] || fail "$fs: no freed entry of a one-letter file"
  echo "$fs: freed entries of one-letter files, last written: $(sort "$WORK/stamps" | uniq -c | tr '\n' ' ')"
  if [ $fs = fat32 ] || kernel_has $fs; then
    echo "  ($fs: Linux's own driver writes a file's times to its entry when it writes the file back, which a file"
    echo "   deleted at once never is; Windows writes them to the entry when they are set)"
  elif grep -q -v -x '1980-01-01 00:00:00' "$WORK/stamps"; then
    fail "$fs: a one-letter file was not stamped 1980"
  fi
done

# Killed during the sweep: what is left are empty files of the sweep's shape and the folders that hold
# them at most, and the next run that sweeps the folder removes them.
mnt=$WORK/ntfs
: > "$WORK/kept"
make_image ntfs 64M "$WORK" $letter || exit 1
mkdir -p "$mnt/kill/QZkillTree"
for i in $(seq 1 600); do printf 'x\n' > "$mnt/kill/QZkillTree/QZkill file $i.txt"; done
printf 'secret\n' > "$mnt/kill/QZkill second.txt"
add_kept kill "kept.txt"; before=$(snapshot)
brisan_cli shred 'X:\kill\QZkillTree' >/dev/null 2>&1 &
cli=$!
swept=""
for _ in $(seq 1 6000); do
  if ls -f "$mnt/kill" | grep -q -m 1 '^~STUsweep'; then swept=yes; break; fi
  kill -0 $cli 2>/dev/null || break
  sleep 0.01
done
stop_cli KILL $cli
[ -n "$swept" ] || fail "kill: the run ended before its sweep could be killed"
stray=$(find "$mnt" -mindepth 1 ! -path "$mnt/kill" ! -path "$mnt/kill/kept.txt" ! -path "$mnt/kill/QZkill second.txt" \
          ! \( -name '~STUsweep*' \( -type f -empty -o -type d \) \) ! -path '*/~STUsweep-*/~STUowner')
[ -z "$stray" ] || fail "kill: left behind besides empty sweep files and their folders: $(head -n 3 <<<"$stray")"
echo "kill: $(find "$mnt/kill" -name '~STUsweep*' -type f | wc -l) sweep files and $(find "$mnt/kill" -name '~STUsweep*' -type d | wc -l) of their folders left by the killed run"
out=$(brisan_cli shred 'X:\kill\QZkill second.txt' 2>&1) || fail "kill: the next run failed: $out"
grep -q -x 'names swept in 1 folders' <<<"$out" || fail "kill: the next run said: $out"
left=$(find "$mnt" -name '~STUsweep*' -printf '%y %s %p\n')
[ -z "$left" ] || fail "kill: the next run left sweep files: $(head -n 5 <<<"$left" | tr '\n' ' ')"
[ "$(snapshot)" = "$before" ] || fail "kill: the kept file changed"
release_image ntfs "$WORK" $letter

# A drive that cannot be written: drive-slack has nothing to do there and succeeds; its sweep of the
# root is a warning with the reason.
make_image ext4 16M "$WORK" R || exit 1
mount -o remount,ro "$WORK/ext4" || fail "read-only: cannot remount"
out=$(brisan_cli drive-slack R: 2>&1); rc=$?
echo "read-only: $(grep -E '^(warning|names)' <<<"$out" | tr '\n' ' ')"
[ $rc -eq 0 ] || fail "read-only: drive-slack exited $rc: $out"
grep -q '^warning: the names in R:\\ could not be swept (0 of [0-9]* files made): .' <<<"$out" || fail "read-only: no warning: $out"
grep -q -x 'names swept in 0 folders' <<<"$out" || fail "read-only: the summary said: $out"
release_image ext4 "$WORK" R

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
