#!/usr/bin/env bash
# The names of files deleted the ordinary way, after a free-space run, on NTFS, FAT32 and exFAT
# images: 200 files of marker names in 20 folders (nested, hidden, long, short and non-ASCII names),
# half of them deleted from the host and one folder with all it held, and a folder of 300 files of
# which every third is deleted, then free-space. No deleted name
# may be listed by The Sleuth Kit (fls -rd) or found in the raw image (UTF-16, UTF-8, a piece of a
# FAT long name, an 8.3 entry); every file that was kept is there with its contents, nothing outside
# the drive changed (a link on the drive leads there), and a user's file that has a sweep file's name
# is left alone. Then, on NTFS and exFAT, a run killed in its name part and the next run (on a
# terminal, whose progress line names the folders), and a run cancelled there: nothing lost, nothing of
# the program's left.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
source "$(dirname "$0")/support/leftnames.sh"
begin_image_test
letter=W
outside=$WORK/outside

# pad TEXT LENGTH: the text, then "abcdefghij" repeated, cut to the length.
pad() { local s=$1; while [ ${#s} -lt "$2" ]; do s=${s}abcdefghij; done; printf '%s' "${s:0:$2}"; }

# The name of file I (1 to 10) of folder F: a short name of one 8.3 entry, long names of 14 to 200
# characters, and names of letters outside ASCII. (The Sleuth Kit lists no FAT32 name of 200.)
file_name() {
  local f=$1 i=$2
  case $i in
    1|6) printf 'QZ%s%s.TXT' "$f" "$i" ;;
    2) printf 'QZ%s%s minutes of the board.docx' "$f" "$i" ;;
    3) printf 'QZ%s%s Überweisung файл 文件 😀.pdf' "$f" "$i" ;;
    4) printf 'QZ%s%s.xlsx' "$f" "$i" ;;
    5) pad "QZ$f$i letter to lawyer " 150 ;;
    7) printf 'QZ%s%s naïve café.doc' "$f" "$i" ;;
    8) pad "QZ$f$i 2026 layoffs - draft " 64 ;;
    9) printf 'qz%s%s lower.txt' "$f" "$i" ;;
    10) printf 'QZ%s%s Ωmega.txt' "$f" "$i" ;;
  esac
}
# The folders, some inside others, one hidden (a dot name), one of letters outside ASCII.
folder_path() {
  case $1 in
    02) echo "QZdir01/QZdir02" ;;
    03) echo "QZdir01/QZdir02/QZdir03 deep" ;;
    07) echo ".QZdir07 hidden" ;;
    08) echo ".QZdir07 hidden/QZdir08" ;;
    11) echo "QZdir11 Projekte für 2026" ;;
    12) echo "QZdir11 Projekte für 2026/QZdir12" ;;
    *) echo "QZdir$1" ;;
  esac
}

# plant FS: the 200 files on the mounted image, half of them deleted; writes $WORK/gone (every name
# deleted), $WORK/kept (paths of the files kept) and $WORK/keptnames. Folder 20 goes with its files,
# folder 19 keeps all of them; of the others every even file goes.
plant() {
  local f i path name
  : > "$WORK/gone"; : > "$WORK/kept"
  # First, so that it is early in every listing (NTFS sorts, FAT keeps the order made): a folder of
  # many entries, where a run is stopped in its name part.
  mkdir "$mnt/QZ0many"
  # Every third goes; their short names differ from the kept ones' in their first six letters.
  for i in $(seq -w 1 300); do
    if [ $((10#$i % 3)) -eq 0 ]; then name="QG$i many.txt"; echo "$name" >> "$WORK/gone"
    else name="QK$i many.txt"; echo "QZ0many/$name" >> "$WORK/kept"; fi
    printf 'many %s\n' "$i" > "$mnt/QZ0many/$name"
  done
  for f in $(seq -w 1 20); do
    path=$(folder_path "$f"); mkdir -p "$mnt/$path"
    for i in $(seq 1 10); do
      name=$(file_name "$f" "$i")
      printf 'contents of %s %s\n' "$f" "$i" > "$mnt/$path/$name"
      if [ "$f" = 20 ] || { [ "$f" != 19 ] && [ $((i % 2)) -eq 0 ]; }; then echo "$name" >> "$WORK/gone"
      else echo "$path/$name" >> "$WORK/kept"; fi
    done
  done
  # A user's files of the shape of the sweep's own: not empty, so not the sweep's.
  printf 'mine\n' > "$mnt/QZdir04/~STUABCD.EFG"; echo "QZdir04/~STUABCD.EFG" >> "$WORK/kept"
  printf 'mine\n' > "$mnt/QZdir05/~STUsweepQZLOOK.ABC"; echo "QZdir05/~STUsweepQZLOOK.ABC" >> "$WORK/kept"
  echo "QZdir20" >> "$WORK/gone"
  sed 's|.*/||' "$WORK/kept" > "$WORK/keptnames"
  sync
  for f in $(seq -w 1 18); do
    path=$(folder_path "$f")
    for i in 2 4 6 8 10; do rm "$mnt/$path/$(file_name "$f" "$i")"; done
  done
  rm -r "$mnt/QZdir20"
  rm "$mnt/QZ0many/QG"*
  sync
}

# listing DIR: every entry below DIR with its type and the hash of each file's contents.
listing() { (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort); }

# left FS: writes to $WORK/left the deleted names that the image keeps, with where.
left() {
  local fs=$1
  if [ "$fs" = ntfs ]; then
    {
      names_on "$WORK/$fs.img" "$WORK/gone"
      fls -f ntfs -r -d -p "$WORK/$fs.img" 2>/dev/null | sed 's|^[^:]*:[[:space:]]*||; s|.*/||; s|:.*||' |
        grep -x -F -f "$WORK/gone" | sort -u | sed 's/$/\tfls:1/'
    } > "$WORK/left"
  else
    left_on_fat $fs
  fi
}

# same_drive WHAT: fails unless every entry of the drive is as planted, every file with its contents.
same_drive() {
  [ "$(listing "$mnt")" = "$before" ] || fail "$fs $1: the drive changed: $(diff <(echo "$before") <(listing "$mnt") | head -n 5 | tr '\n' ' ')"
}

# no_names_left: unmounts the image and fails for each deleted name that it keeps, then mounts it again.
no_names_left() {
  release_image $fs "$WORK" $letter
  left $fs
  echo "$fs $case ($SECONDS s into the test): $(wc -l < "$WORK/left") of $(wc -l < "$WORK/gone") deleted names left$(
    [ -s "$WORK/left" ] && printf ' (%s)' "$(cut -f2 "$WORK/left" | tr ' ' '\n' | cut -d: -f1 | sort | uniq -c | tr -s ' \n' ' ' | sed 's/ $//')")"
  # On NTFS the unused end of a folder's own record, from when its index lay there, is the one place
  # that no file made in the folder reaches (ntfs-3g moves a growing index out and never writes that
  # end again), and a full drive leaves no room to make the record's attributes grow over it.
  for place in $(cut -f2 "$WORK/left" | tr ' ' '\n' | cut -d: -f1 | sort -u); do
    [ $fs = ntfs ] && [ $place = folder-record ] && continue
    fail "$fs $case: deleted names left in $place: $(grep "$place:" "$WORK/left" | head -n 3 | tr '\n' ' ')"
  done
  mount_image $fs "$WORK" $letter || fail "$fs $case: cannot mount the image again"
}

# theirs: what of the program's own the drive holds (sweep files and their folders, a run's folder),
# one a line; the user's two files of the sweep's shapes are not.
theirs() {
  find "$mnt" -name '~STU*' ! -path "$mnt/QZdir04/~STUABCD.EFG" ! -path "$mnt/QZdir05/~STUsweepQZLOOK.ABC" -printf '%y %s %P\n'
}

# stop_in_names HOW: starts a run and stops it (SIGSTOP) as soon as a file or folder of the name sweep
# is in QZ0many, which the sweep fills with hundreds of files (the shell's own glob looks, no program
# is started between two looks); when the run's fillers are still there and its record tree is not,
# the run stands in its name part (whose other folders come after QZ0many) and is killed (HOW kill) or
# cancelled (cancel: Ctrl+C, then it goes on). Otherwise it is killed and started again, up to three
# times, each attempt said. The run's output goes to $WORK/stopped.txt, its exit status to $rc.
stop_in_names() {
  local how=$1 attempt cli held run
  for attempt in 1 2 3; do
    brisan_cli --method zeros free-space $letter: > "$WORK/stopped.txt" 2>&1 &
    cli=$!
    held=0
    while kill -0 $cli 2>/dev/null; do
      if compgen -G "$mnt/QZ0many/~STU*" > /dev/null; then
        pkill -STOP -P $cli
        run=$(find "$mnt" -maxdepth 1 -name '~STUfree*.tmp' | head -n 1)
        [ -n "$run" ] && ls -f "$run" | grep -q -m 1 '^~STUtmp\.' && [ ! -e "$run/~STUrec" ] && held=1
        break
      fi
    done
    if [ $held -eq 1 ] && [ $how = cancel ]; then
      pkill -INT -P $cli
      stop_cli CONT $cli
    else
      stop_cli KILL $cli
    fi
    rc=$?
    [ $held -eq 1 ] && return 0
    echo "$fs: the run was not stopped in its name part (attempt $attempt)"
  done
  fail "$fs: three runs could not be stopped in their name part"
  return 1
}

mkdir -p "$outside/inner"; printf 'outside\n' > "$outside/inner/file.txt"
outside_before=$(listing "$outside"; stat -c '%n %Y' "$outside" "$outside/inner")
for fs in ntfs fat32 exfat; do
  if ! can_mount $fs; then echo "$fs: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  case=names
  mnt=$WORK/$fs
  make_image $fs 40M "$WORK" $letter || exit 1
  plant
  [ $fs = ntfs ] && ln -s "$outside" "$mnt/QZdir19/link to outside"
  before=$(listing "$mnt")
  out=$(brisan_cli --method zeros free-space "$letter:" 2>&1); rc=$?
  [ $rc -eq 0 ] || fail "$fs: free-space exited $rc: $(tail -n 3 <<<"$out" | tr '\n' ' ')"
  echo "$fs: $(grep -E '^(names|warning)' <<<"$out" | tr '\n' ' ')"
  for mine in 'QZdir04\~STUABCD.EFG' 'QZdir05\~STUsweepQZLOOK.ABC'; do
    grep -q -x -F "warning: $letter:\\$mine has a name of the name sweep's but is not one of its own; it was left alone" <<<"$out" ||
      fail "$fs: no warning for the user's $mine"
  done
  same_drive "$case"
  no_names_left

  # The kill and the cancel take the same steps on every drive; a FAT32 drive, which runs in an
  # appliance that a machine without hardware virtualisation emulates, takes minutes for each run, and
  # meets the names case alone.
  if [ $fs = fat32 ]; then release_image $fs "$WORK" $letter; continue; fi

  # Killed in the middle of the name part; the next run, on a terminal, takes away what the kill left.
  case=kill
  if stop_in_names kill; then
    echo "$fs: killed in the name part, left: $(theirs | wc -l) entries ($(theirs | head -n 3 | tr '\n' ' '))"
    script -q -e -c "\"$WINELOADER\" \"$BUILD_DIR/brisan-cli.exe\" --method zeros free-space $letter:" \
      "$WORK/tty.txt" >/dev/null 2>&1 </dev/null; rc=$?
    out=$(tr '\r' '\n' < "$WORK/tty.txt")
    [ $rc -eq 0 ] || fail "$fs: the run after the kill exited $rc: $(tail -n 3 <<<"$out" | tr '\n' ' ')"
    grep -q -E 'Shredding free space on drive W: - names: folder [0-9]+ of [0-9]+' <<<"$out" ||
      fail "$fs: the progress line never named a folder of the name part: $(grep -a -o 'names: [^%]*' <<<"$out" | head -n 3)"
    echo "$fs: after the kill: $(grep -a -o -E '(names swept|free space overwritten).*' <<<"$out" | tr '\n' ' ')"
    [ -z "$(theirs)" ] || fail "$fs: the run after the kill left $(theirs | head -n 5 | tr '\n' ' ')"
    same_drive "$case"
    no_names_left
  fi

  # Cancelled in the middle of the name part: it says so and leaves nothing.
  case=cancel
  if stop_in_names cancel; then
    out=$(cat "$WORK/stopped.txt")
    [ $rc -eq 3 ] || fail "$fs: the run cancelled in its name part exited $rc: $(tail -n 3 <<<"$out" | tr '\n' ' ')"
    grep -q -x -F "cancelled: $letter:" <<<"$out" || fail "$fs: the cancelled run said: $(tr '\n' ' ' <<<"$out")"
    echo "$fs: cancelled in the name part: $(grep -E '^(names|cancelled)' <<<"$out" | tr '\n' ' ')"
    [ -z "$(theirs)" ] || fail "$fs: the cancelled run left $(theirs | head -n 5 | tr '\n' ' ')"
    same_drive "$case"
  fi
  release_image $fs "$WORK" $letter
done
[ "$(listing "$outside"; stat -c '%n %Y' "$outside" "$outside/inner")" = "$outside_before" ] || fail "the folder outside the drive changed"

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
