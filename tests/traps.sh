#!/usr/bin/env bash
# Traps planted for what brisan-cli removes without being named, on real ext4 and NTFS images: the
# free-space run's leftovers, the name sweep's files and holding folders, the record. One table of
# cases: links (to folders and files outside the drive), hard links, somebody's data under the names
# that Brisan gives its own entries, links whose target differs only in case, the record given as
# another form of an item, a second drive letter for the same drive; also runs killed while they
# leave such entries behind, then a rerun with traps planted among them. After each case the whole
# drive and a host folder outside it are listed with hashes: only what the case may change has
# changed. At the end the raw images are scanned for the markers that must stay.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=T
second=U  # another letter for the same drive

# Everything below a folder: files with size, time, mode, link count and contents, links and
# folders by name.
listing() {
  (cd "$1" && find . \( -type f -printf 'F %p %s %T@ %m %n\n' \) -o \( -type l -printf 'L %p %l\n' \) \
     -o \( -type d -printf 'D %p\n' \) | sort
   find . -type f -exec md5sum {} + | sed -E 's/^([0-9a-f]+)  (.*)$/C \2 \1/' | sort)
}
# Both listings, the drive's lines first ("drive"), then the host folder's ("host").
both_listings() { listing "$mnt" | sed 's/^/drive /'; listing "$host" | sed 's/^/host /'; }

# Waits until the Wine server has let go of everything on the drive: it is stopped, and gone only
# once it has finished with every process it served (a server kept running would never end by itself).
settle() { "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; }

# A run of brisan-cli killed (SIGKILL) once CONDITION (a bash test) holds; then settled.
run_killed() {
  local condition=$1; shift
  brisan_cli "$@" >/dev/null 2>&1 &
  local cli=$! i
  for i in $(seq 1 3000); do
    eval "$condition" && break
    kill -0 $cli 2>/dev/null || break
    sleep 0.01
  done
  local alive=0
  kill -0 $cli 2>/dev/null && alive=1
  stop_cli KILL $cli
  [ $alive -eq 1 ] || fail "$fs $name: the run ended before it could be killed"
}
leftover() { find "$mnt" -maxdepth 1 -name '~STUfree*.tmp' -type d | head -n 1; }
# room_in_leftover: a run killed late may have filled the drive, its data and its file table; what it
# wrote in the leftover goes (its owner mark and lock stay), so that files can be planted there.
room_in_leftover() {
  find "$(leftover)" -mindepth 1 -maxdepth 1 ! -name '~STUowner' ! -name '~STUlock' -exec rm -rf {} +
}
# plant_in_leftover TAG NAME: a marker file of 3000 bytes named NAME in the leftover.
plant_in_leftover() {
  marker_bytes "$fs-$1" 3000 > "$(leftover)/$2"
  [ "$(stat -c %s "$(leftover)/$2")" -eq 3000 ] || fail "$fs $name: cannot plant $2 in the leftover"
}

# Each case plants its traps (below the drive $mnt and the host folder $host) and sets: args (the
# command, a bash array), code (its exit code), says (a piece of its output), may (extended regular
# expressions, one a line, for the listing lines that may differ: what the command was asked to do)
# keep (markers that stay on the image) and gone (markers that must be gone from it).
plant_host() {
  mkdir -p "$host/photos"
  marker_bytes "$fs-photo" 3000 > "$host/photos/p1.jpg"
  marker_bytes "$fs-top" 3000 > "$host/top.txt"
  : > "$host/empty.txt"
}
plant_docs() {
  mkdir -p "$mnt/docs"
  marker_bytes "$fs-thesis" 5000 > "$mnt/docs/thesis.doc"
  : > "$mnt/docs/empty.txt"
}

# 1. A link with a run folder's name, to a folder outside the drive.
case_run_link() {
  ln -s "$host" "$mnt/~STUfree7.tmp"
  args=(--method zeros free-space $letter:); code=0; says="~STUfree7.tmp has the name of a free-space run's folder but not its owner mark"
  may=""; keep=""
}
# 4. Somebody's own folder with a run folder's name, data inside.
case_run_user() {
  mkdir -p "$mnt/~STUfree1.tmp/sub" "$mnt/~STUfree2.tmp"
  marker_bytes "$fs-user1" 3000 > "$mnt/~STUfree1.tmp/thesis.doc"
  marker_bytes "$fs-user2" 3000 > "$mnt/~STUfree1.tmp/sub/chapter.doc"
  args=(--method zeros free-space $letter:); code=0; says="~STUfree1.tmp has the name of a free-space run's folder"
  may=""; keep="user1 user2"
}
# 2, 3. A run killed while it fills the drive leaves its folder; planted in it: a file link and a
# folder link outside the drive, a hard link of a document, a read-only link. The next run removes
# the run's own entries and leaves the planted ones (and so the folder) alone.
case_leftover_traps() {
  plant_docs
  run_killed '[ -n "$(leftover)" ] && [ -e "$(leftover)/~STUtmp.1" ]' --method zeros free-space $letter:
  local folder; folder=$(leftover)
  ln -s "$host/top.txt" "$folder/f0"
  ln -s "$host/photos" "$folder/d0"
  mkdir -p "$folder/~STUrec"
  ln -s "$host/empty.txt" "$folder/~STUrec/f0"
  ln "$mnt/docs/thesis.doc" "$folder/x"
  args=(--method zeros free-space $letter:); code=0; says="free space overwritten"
  # The run's own fillers (renamed or not, as the kill left them) go; the planted entries stay: the
  # links show as links, and the hard link's going would show in the document's count of names.
  may=$'drive [FC] \\./~STUfree[0-9]+\\.tmp/[^/]+ '
  keep="thesis"
}
# 5, 6. Files of the sweep's name shape in a folder that a shred sweeps: a link to an empty file
# outside, a hard link of an empty document, somebody's file with data, a folder link and somebody's
# folder of the holding folders' shape. Only the empty plain file of one name is the sweep's.
case_sweep() {
  plant_docs
  mkdir -p "$mnt/w/~STUsweep-ABCDEFGH"
  marker_bytes "$fs-secret" 3000 > "$mnt/w/s.txt"
  ln -s "$host/empty.txt" "$mnt/w/x~STUsweepAB.CDE"
  ln "$mnt/docs/empty.txt" "$mnt/w/y~STUsweepQQ.ABC"
  marker_bytes "$fs-sweepdata" 3000 > "$mnt/w/z~STUsweepZZ.ABC"
  marker_bytes "$fs-holder" 3000 > "$mnt/w/~STUsweep-ABCDEFGH/mine.txt"
  ln -s "$host/photos" "$mnt/w/~STUsweep-ABCDEFGI"
  : > "$mnt/w/v~STUsweepVV.ABC"
  args=(shred "$letter:\\w\\s.txt"); code=0; says="is not one of its own; it was left alone"
  may=$'drive [FC] \\./w/(s\\.txt|v~STUsweepVV\\.ABC) '
  keep="thesis sweepdata holder"
}
# 6 (case). A folder's file links to the same name in a folder whose name differs only in case.
case_case_link() {
  mkdir -p "$mnt/old" "$mnt/OLD"
  marker_bytes "$fs-budget" 3000 > "$mnt/OLD/budget.xls"
  ln -s ../OLD/budget.xls "$mnt/old/budget.xls"
  args=(shred "$letter:\\old"); code=1; says="opens as another file"
  may=""; keep="budget"
}
# 7. The record given as another form of an item: a trailing dot, another letter of the drive, the
# folder that holds it. Refused before anything is touched.
case_record_forms() {
  plant_docs
  args=(--report "$letter:\\docs\\thesis.doc." shred "$letter:\\docs\\thesis.doc" "$letter:\\docs\\empty.txt"); code=2
  says="would be shredded with"; may=""; keep="thesis"
}
case_record_letter() {
  plant_docs
  args=(--report "$second:\\docs\\thesis.doc" shred "$letter:\\docs\\thesis.doc"); code=2
  says="would be shredded with"; may=""; keep="thesis"
}
case_record_inside() {
  plant_docs
  args=(--report "$second:\\docs\\run.log" shred "$letter:\\docs"); code=2
  says="would be shredded with"; may=""; keep="thesis"
}
# A record that exists is added to, not replaced.
case_record_appends() {
  plant_docs
  marker_bytes "$fs-log" 3000 > "$mnt/run.log"
  args=(--report "$letter:\\run.log" shred "$letter:\\docs\\empty.txt"); code=0
  says="1 shredded"; may=$'drive [FC] \\./(run\\.log|docs/empty\\.txt) '; keep="log thesis"
}
# 10. An item inside a folder named before it, in another form of its path, is destroyed with it.
case_nested() {
  mkdir -p "$mnt/my folder"
  marker_bytes "$fs-inner" 3000 > "$mnt/my folder/inner.txt"
  args=(shred "$letter:\\my folder" "$second:\\my folder\\inner.txt"); code=0; says="destroyed with $letter:\\my folder"
  may=$'drive [DFC] \\./my folder'; keep=""; gone="inner"
}
# 12. A folder holding a file link to a file outside the drive: everything else in it is shredded,
# the link and the folder that holds it stay, under their own names.
case_folder_link() {
  mkdir -p "$mnt/fl/sub"
  marker_bytes "$fs-own" 3000 > "$mnt/fl/own.txt"
  marker_bytes "$fs-subown" 3000 > "$mnt/fl/sub/own.txt"
  ln -s "$host/top.txt" "$mnt/fl/link.txt"
  args=(shred "$letter:\\fl"); code=1; says="opens as another file"
  may=$'drive [DFC] \\./fl/(own\\.txt|sub)'; keep=""; gone="own subown"
}
# 11. A second letter of the same drive does not make every file look like a link.
case_second_letter() {
  plant_docs
  args=(shred "$letter:\\docs\\thesis.doc"); code=0; says="1 shredded"
  may=$'drive [FC] \\./docs/thesis\\.doc '; keep=""
}

# Names that Windows cannot hold, which a Linux file system under Wine lists as they are: joined to
# their folder they would name places elsewhere on the drive. They, their folders and those places stay.
case_name_file() {
  mkdir -p "$mnt/deep/a/b" "$mnt/user"
  marker_bytes "$fs-keep2" 3000 > "$mnt/user/keep2.txt"
  marker_bytes "$fs-odd" 3000 > "$mnt/deep/a/b/..\\..\\..\\user\\keep2.txt"
  marker_bytes "$fs-own" 3000 > "$mnt/deep/a/b/own.txt"
  args=(shred "$letter:\\deep\\a\\b"); code=1; says="has a name that Windows cannot hold: left alone"
  may=$'drive [FC] \\./deep/a/b/own\\.txt '; keep="keep2 odd"; gone="own"
}
case_name_folder() {
  mkdir -p "$mnt/deep/a/b/..\\..\\..\\precious" "$mnt/precious"
  marker_bytes "$fs-precious" 3000 > "$mnt/precious/p.txt"
  marker_bytes "$fs-inside" 3000 > "$mnt/deep/a/b/..\\..\\..\\precious/q.txt"
  marker_bytes "$fs-own" 3000 > "$mnt/deep/a/b/own.txt"
  args=(shred "$letter:\\deep"); code=1; says="has a name that Windows cannot hold: left alone"
  may=$'drive [FC] \\./deep/a/b/own\\.txt '; keep="precious inside"; gone="own"
}
# What a killed free-space run leaves: its fillers, renamed or not.
fillers=$'drive [FC] \\./~STUfree[0-9]+\\.tmp/(~STUtmp\\.[0-9]+|[A-Z]+\\.[A-Z]+|a+(\\.a+)?|[a-z]) '
case_name_leftover() {
  mkdir -p "$mnt/ydata"
  marker_bytes "$fs-victim4" 3000 > "$mnt/ydata/victim4.txt"
  run_killed '[ -n "$(leftover)" ] && [ -e "$(leftover)/~STUtmp.1" ]' --method zeros free-space $letter:
  room_in_leftover
  plant_in_leftover dropped '..\ydata\victim4.txt'
  args=(--method zeros free-space $letter:); code=0; says="has a name that Windows cannot hold: left alone"
  may=$fillers; keep="victim4 dropped"
}
# 5. The mark proves who made a folder, not what is in it: somebody's files in a leftover stay.
case_foreign_leftover() {
  run_killed '[ -n "$(leftover)" ] && [ -e "$(leftover)/~STUtmp.1" ]' --method zeros free-space $letter:
  room_in_leftover
  mkdir -p "$(leftover)/photos"
  plant_in_leftover notes notes.txt
  plant_in_leftover p1 photos/p1.jpg
  args=(--method zeros free-space $letter:); code=0; says="is of no shape that a run makes there"
  may=$fillers; keep="notes p1"
}
case_name_slack() {
  mkdir -p "$mnt/s"
  marker_bytes "$fs-slacked" 3000 > "$mnt/s/a.txt"
  marker_bytes "$fs-oddslack" 3000 > "$mnt/s/..\\a.txt"
  # The slack of a.txt is overwritten as asked; its time is put back to the system's 100 ns.
  args=(--method zeros drive-slack $letter:); code=0; says="has a name that Windows cannot hold: left alone"
  may=$'drive F \\./s/a\\.txt '; keep="slacked oddslack"
}
case_name_sweep() {
  mkdir -p "$mnt/w"
  marker_bytes "$fs-secret" 3000 > "$mnt/w/s.txt"
  : > "$mnt/v~STUsweepVV.ABC"
  : > "$mnt/w/..\\v~STUsweepVV.ABC"
  args=(shred "$letter:\\w\\s.txt"); code=0; says="1 shredded"
  may=$'drive [FC] \\./w/s\\.txt '; keep=""; gone="secret"
}
# The forms the system acts on: a trailing dot puts the record inside the item, and names a file of
# a folder destroyed before it.
case_record_dot() {
  mkdir -p "$mnt/rp/item"
  marker_bytes "$fs-item" 3000 > "$mnt/rp/item/data.txt"
  args=(--report "$letter:\\rp\\item.\\rec.jsonl" shred "$letter:\\rp\\item"); code=2
  says="would be shredded with"; may=""; keep="item"
}
case_dot_inside() {
  mkdir -p "$mnt/td"
  marker_bytes "$fs-td" 3000 > "$mnt/td/f.txt"
  args=(shred "$letter:\\td" "$letter:\\td.\\f.txt"); code=0; says="destroyed with $letter:\\td"
  may=$'drive [DFC] \\./td'; keep=""; gone="td"
}

# One case a line: the file systems it runs on, its name.
cases=(
  "both run_link"
  "both run_user"
  "both leftover_traps"
  "both sweep"
  "both case_link"
  "both record_forms"
  "both record_letter"
  "both record_inside"
  "both record_appends"
  "both second_letter"
  "both nested"
  "both folder_link"
  "both name_file"
  "both name_folder"
  "both name_leftover"
  "both foreign_leftover"
  "both name_slack"
  "both name_sweep"
  "both record_dot"
  "both dot_inside"
)

for fs in ext4 ntfs; do
  host=$WORK/host-$fs
  stay=()
  for row in "${cases[@]}"; do
    read -r fss name <<<"$row"
    [ "$fss" = both ] || [ "$fss" = $fs ] || continue
    make_image $fs 32M "$WORK" $letter || exit 1
    mnt=$WORK/$fs
    ln -sfn "$mnt" "$WINEPREFIX/dosdevices/${second,,}:"
    rm -rf "$host"; mkdir -p "$host"; plant_host
    gone=""
    "case_$name"
    sync
    before=$(both_listings)
    out=$(brisan_cli "${args[@]}" 2>&1 </dev/null); rc=$?
    settle
    echo "$fs $name: exit $rc: $(grep -E '^(warning|failed|shredded|free|brisan)' <<<"$out" | head -n 3 | tr '\n' ' ')"
    [ $rc -eq "$code" ] || fail "$fs $name: exited $rc, not $code: $out"
    [[ $out == *"$says"* ]] || fail "$fs $name: did not say '$says': $out"
    after=$(both_listings)
    changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | cut -c3-)
    [ -n "$may" ] && changed=$(grep -v -E -f <(printf '%s\n' "$may") <<<"$changed")
    [ -z "$changed" ] || fail "$fs $name: changed what it was not asked to: $(head -n 5 <<<"$changed")"
    rm -f "$WINEPREFIX/dosdevices/${second,,}:"
    release_image $fs "$WORK" $letter
    for t in $keep; do
      [ "$(count_marker "$WORK/$fs.img" "$fs-$t")" -gt 0 ] || fail "$fs $name: marker $t was destroyed, but it was not named"
    done
    for t in $gone; do
      [ "$(count_marker "$WORK/$fs.img" "$fs-$t")" -eq 0 ] || fail "$fs $name: marker $t is still on the image"
    done
  done
done

# Two files of the same index on two file systems, both reached through Wine's Z:, where every volume
# has the serial 0: they are two items, and both are shredded.
for side in za zb; do
  mkdir -p "$WORK/$side"; truncate -s 8M "$WORK/$side.img"
  mkfs.ext4 -q -F -b 4096 -m 0 -O ^has_journal "$WORK/$side.img" >/dev/null && mount -o loop "$WORK/$side.img" "$WORK/$side" ||
    { fail "cannot mount $side"; continue; }
  marker_bytes "z-$side" 3000 > "$WORK/$side/f.txt"
done
if [ "$(stat -c %i "$WORK/za/f.txt")" = "$(stat -c %i "$WORK/zb/f.txt")" ]; then
  out=$(brisan_cli --method zeros shred "Z:${WORK//\//\\}\\za\\f.txt" "Z:${WORK//\//\\}\\zb\\f.txt" 2>&1); rc=$?
  settle
  echo "ext4 same index on Z: exit $rc: $(tail -n 2 <<<"$out" | head -n 1)"
  [ $rc -eq 0 ] && [[ $out == *"2 shredded"* ]] || fail "two files of one index on Z: exited $rc: $out"
  for side in za zb; do
    [ ! -e "$WORK/$side/f.txt" ] || fail "$side/f.txt is still there"
  done
else
  fail "the two images gave their files different indexes"
fi
for side in za zb; do umount "$WORK/$side" 2>/dev/null; done
for side in za zb; do
  [ "$(count_marker "$WORK/$side.img" "z-$side")" -eq 0 ] || fail "the marker of $side is still on its image"
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
