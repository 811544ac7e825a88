#!/usr/bin/env bash
# drive-slack on real ext4 and NTFS images when the program is killed (SIGKILL to its Wine process)
# while files' slack is written: the next run on the drive (drive-slack, the slack of one file, or
# free-space) gives every file back its contents, length, attributes and times, and leaves no journal
# behind. A file that a journal names but that was replaced since, or a link planted in its place,
# is left as it is, and so is what the link leads to. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=V

# Every file below the drive: its path, length, last-write time and mode, one a line; then the hash of
# each; then the attributes that Wine keeps beside it. Run folders are left out.
state() {
  local files
  files=$(cd "$1" && find . \( -path './~STUslack*' -o -path ./lost+found \) -prune -o -type f -print | sort)
  [ -n "$files" ] || return
  (cd "$1" && tr '\n' '\0' <<<"$files" | xargs -0 stat -c '%n %s %Y %a' &&
    tr '\n' '\0' <<<"$files" | xargs -0 md5sum && tr '\n' '\0' <<<"$files" | xargs -0 getfattr -h -d -m user.DOSATTRIB)
}
# The journal of the run that is going on: the one beside a lock (a crashed run's journal has none).
journal_of() {
  local lock; lock=$(find "$1" -maxdepth 2 -path '*~STUslack*' -name '~STUlock' | head -n 1)
  [ -n "$lock" ] && echo "$(dirname "$lock")/~STUjournal"
}
leftovers() { find "$1" -maxdepth 1 -name '~STUslack*'; }

# kill_in_file FS DELAY: starts a slack run of the drive and kills it DELAY seconds after its journal
# first names a file. Says how many files differ from $before afterwards.
kill_in_file() {
  local fs=$1 delay=$2 mnt=$WORK/$1 journal="" deadline=$((SECONDS + 120))
  brisan_cli --method gutmann drive-slack $letter: >/dev/null 2>&1 &
  local cli=$!
  while [ $SECONDS -lt $deadline ] && kill -0 $cli 2>/dev/null; do
    [ -n "$journal" ] || journal=$(journal_of "$mnt")
    [ -n "$journal" ] && [ -s "$journal" ] && break
    sleep 0.005
  done
  sleep "$delay"
  local alive=0
  kill -0 $cli 2>/dev/null && alive=1
  stop_cli KILL $cli
  [ $alive -eq 1 ] || fail "$fs: the slack run ended before it could be killed"
  changed=$(diff <(echo "$before") <(state "$mnt") | grep -c '^>')
  echo "$fs: killed $delay s into a file: $changed files differ, journal $(stat -c %s "$journal" 2>/dev/null || echo gone)"
}

# kill_mid_file FS: starts a slack run of the drive and kills it while a file is journalled and
# differs from $before: the run is stopped (SIGSTOP) whenever its journal names a file, and killed only
# if the drive then shows a changed file while the journal still names it; otherwise it goes on. Sets
# $victim to that file (empty if the run ended first).
kill_mid_file() {
  local fs=$1 mnt=$WORK/$1 journal="" deadline=$((SECONDS + 120)) now
  victim=""
  brisan_cli --method gutmann drive-slack $letter: >/dev/null 2>&1 &
  local cli=$!
  while [ $SECONDS -lt $deadline ] && kill -0 $cli 2>/dev/null; do
    [ -n "$journal" ] || journal=$(journal_of "$mnt")
    if [ -n "$journal" ] && [ -s "$journal" ]; then
      pkill -STOP -P $cli
      now=$(state "$mnt")
      if [ -s "$journal" ]; then
        victim=$(diff <(echo "$before") <(echo "$now") | sed -n 's/^> \.\/\([^ ]*\) .*/\1/p' | head -n 1)
        [ -n "$victim" ] && break
      fi
      pkill -CONT -P $cli
    fi
    sleep 0.005
  done
  stop_cli KILL $cli
  pkill -CONT -P $cli 2>/dev/null
  echo "$fs: killed in ${victim:-no file}, journal $(stat -c %s "$journal" 2>/dev/null || echo gone)"
}

# The next operation on the drive must put everything back.
expect_as_before() {
  local fs=$1 what=$2
  [ "$(state "$WORK/$fs")" = "$before" ] ||
    fail "$fs: after $what: $(diff <(echo "$before") <(state "$WORK/$fs") | head -n 6)"
  [ -z "$(leftovers "$WORK/$fs")" ] || fail "$fs: after $what, left: $(leftovers "$WORK/$fs")"
}

host=$WORK/host
mkdir -p "$host"; echo "host data" > "$host/keep.txt"
for fs in ext4 ntfs; do
  make_image $fs 64M "$WORK" $letter || exit 1
  mnt=$WORK/$fs
  mkdir -p "$mnt/docs/deep"
  for i in $(seq 1 40); do
    head -c $((RANDOM % 9000 + 1)) /dev/urandom > "$mnt/docs/f$i.bin"
    head -c $((RANDOM % 3000 + 1)) /dev/urandom > "$mnt/docs/deep/g$i.bin"
  done
  touch -d '2001-02-03 04:05:06' "$mnt"/docs/*.bin "$mnt"/docs/deep/*.bin
  # Every other file hidden and read-only, kept as Wine keeps them (ntfs-3g keeps no read-only mode
  # bits, so there they are hidden only).
  for f in "$mnt"/docs/f*[13579].bin "$mnt"/docs/deep/g*[13579].bin; do
    setfattr -n user.DOSATTRIB -v '"0x2"' "$f" && chmod a-w "$f"
  done
  shown=$("$WINELOADER" cmd /c attrib 'V:\docs\f3.bin' 2>&1)
  wanted='*H*R*f3.bin*'; [ $fs = ntfs ] && wanted='*H*f3.bin*'
  [[ $shown == $wanted ]] || fail "$fs: f3.bin is not hidden (and read-only) to Wine: $shown"
  "$WINESERVER" -k; "$WINESERVER" -w
  before=$(state "$mnt")

  hit=0
  kill_in_file $fs 0; [ "$changed" -gt 0 ] && hit=1
  kill_in_file $fs 0.05; [ "$changed" -gt 0 ] && hit=1
  out=$(brisan_cli --method zeros drive-slack $letter: 2>&1) || fail "$fs: drive-slack after the kills exited $?: $out"
  expect_as_before $fs "a drive-slack run"

  kill_in_file $fs 0.2; [ "$changed" -gt 0 ] && hit=1
  out=$(brisan_cli --method zeros slack 'V:\docs\deep\g1.bin' 2>&1) || fail "$fs: slack of one file after a kill exited $?: $out"
  expect_as_before $fs "the slack of one file"

  kill_in_file $fs 0.1; [ "$changed" -gt 0 ] && hit=1
  out=$(brisan_cli --method zeros free-space $letter: 2>&1) || fail "$fs: free-space after a kill exited $?: $out"
  expect_as_before $fs "a free-space run"
  [ $hit -eq 1 ] || fail "$fs: no kill fell inside a file's slack"

  # A file that the journal names, replaced after the kill by a copy (another file now), by a link to
  # a host file, written anew in place (the same file, a length within its old cluster) and deleted
  # and made anew (which may get the same index): the next run leaves each as it is.
  for trap in copy link rewrite recreate; do
    kill_mid_file $fs
    [ -n "$victim" ] || { fail "$fs $trap: the run ended before a file could be caught changed"; continue; }
    case $trap in
      copy) cp -p "$mnt/$victim" "$mnt/$victim.new" && mv -f "$mnt/$victim.new" "$mnt/$victim" ;;
      link) rm -f "$mnt/$victim" && ln -s "$host/keep.txt" "$mnt/$victim" ;;
      rewrite) head -c 100 /dev/urandom > "$mnt/$victim" ;;
      recreate) rm -f "$mnt/$victim" && head -c 100 /dev/urandom > "$mnt/$victim" ;;
    esac
    planted=$(state "$mnt")
    hostsum=$(md5sum < "$host/keep.txt")
    out=$(brisan_cli free-space $letter: 2>&1) || fail "$fs $trap: free-space after the trap exited $?: $out"
    [ "$(state "$mnt")" = "$planted" ] || fail "$fs $trap: $victim changed: $(diff <(echo "$planted") <(state "$mnt") | head -n 4)"
    [ "$(md5sum < "$host/keep.txt")" = "$hostsum" ] && [ ! -L "$host/keep.txt" ] || fail "$fs $trap: the host file changed"
    [ -z "$(leftovers "$mnt")" ] || fail "$fs $trap: left: $(leftovers "$mnt")"
    [ $trap != rewrite ] || [[ $out == *"was changed after a slack run stopped while working on it; it was left as it is"* ]] ||
      fail "$fs $trap: no warning names $victim: $out"
    echo "$fs $trap: $victim left as planted"
    # The file as it was, for the next case.
    rm -f "$mnt/$victim"
    before=$(state "$mnt")
  done
  release_image $fs "$WORK" $letter
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
