#!/usr/bin/env bash
# Free space and drive slack on real ext4 and NTFS images through brisan-cli:
# - markers of files deleted without shredding are gone from the raw image after free-space, the
#   temporary folder is gone and the files that were kept are unchanged; on ext4 with --no-name-sweep,
#   which leaves the names part out (no folder is swept), on NTFS with it (every folder is);
# - marker bytes behind the ends of files are gone after drive-slack, while every file keeps its
#   contents, length, mode and last-write time.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=Y

snapshot() { (cd "$1" && find . -type f ! -path './lost+found/*' -exec stat -c '%n %s %Y %a' {} + | sort; \
              find . -type f ! -path './lost+found/*' -exec md5sum {} + | sort); }

for fs in ext4 ntfs; do
  echo "== $fs"
  make_image $fs 48M "$WORK" $letter || exit 1
  mnt=$WORK/$fs

  # Free space: deleted, unshredded marker files must not survive.
  mkdir -p "$mnt/kept"
  head -c 300000 /dev/urandom > "$mnt/kept/random.bin"
  printf 'kept text' > "$mnt/kept/small.txt"
  for i in 1 2 3; do marker_bytes "$fs-deleted$i" $((i * 1500000)) > "$mnt/deleted$i.bin"; done
  sync
  for i in 1 2 3; do [ "$(count_marker "$WORK/$fs.img" "$fs-deleted$i")" -gt 0 ] || fail "$fs: deleted$i not on the image"; done
  rm "$mnt"/deleted*.bin; sync
  before=$(snapshot "$mnt")
  if [ $fs = ext4 ]; then names=--no-name-sweep; else names=; fi
  out=$(brisan_cli --method zeros $names free-space "$letter:" 2>&1); rc=$?
  echo "$out"
  [ $rc -eq 0 ] || fail "$fs: free-space exited $rc: $out"
  if [ -n "$names" ]; then
    ! grep -q 'names' <<<"$out" || fail "$fs: free-space $names swept names: $(grep 'names' <<<"$out" | head -n 2)"
  else
    grep -q -x 'names swept in [1-9][0-9]* folders' <<<"$out" || fail "$fs: free-space swept no folder: $out"
  fi
  [ -z "$(find "$mnt" -maxdepth 1 -name '~STUfree*')" ] || fail "$fs: the temporary folder is left"
  [ "$(snapshot "$mnt")" = "$before" ] || fail "$fs: kept files changed"
  free=$(df --output=avail -B1 "$mnt" | tail -n 1)
  [ "$free" -gt 30000000 ] || fail "$fs: the drive was left full ($free bytes free)"
  release_image $fs "$WORK" $letter
  for i in 1 2 3; do
    count=$(count_marker "$WORK/$fs.img" "$fs-deleted$i")
    [ "$count" -eq 0 ] || fail "$fs: $count runs of deleted$i remain in free space"
  done

  # Drive slack: marker bytes behind the ends of files, one of them read-only, one in a subfolder.
  mount_image $fs "$WORK" $letter
  mkdir -p "$mnt/sub"
  for name in a.txt sub/b.txt ro.txt; do
    tag=$(echo "$name" | tr -c 'a-z' '_')
    { head -c 1234 /dev/urandom; printf 'END-%s-%s' "$fs" "$tag"; } > "$mnt/$name"
  done
  chmod 444 "$mnt/ro.txt"
  touch -d '2019-06-07 08:09:10' "$mnt/a.txt" "$mnt/sub/b.txt" "$mnt/ro.txt"
  release_image $fs "$WORK" $letter
  for name in a.txt sub/b.txt ro.txt; do
    tag=$(echo "$name" | tr -c 'a-z' '_')
    plant_slack "$WORK/$fs.img" "END-$fs-$tag" "$fs-slack-$tag" || fail "$fs: cannot plant slack behind $name"
  done
  mount_image $fs "$WORK" $letter
  before=$(snapshot "$mnt")
  out=$(brisan_cli --method random drive-slack "$letter:" 2>&1); rc=$?
  echo "$out" | tail -n 1
  [ $rc -eq 0 ] || fail "$fs: drive-slack exited $rc: $out"
  [ "$(snapshot "$mnt")" = "$before" ] || fail "$fs: files changed: $(diff <(echo "$before") <(snapshot "$mnt"))"
  release_image $fs "$WORK" $letter
  for name in a.txt sub/b.txt ro.txt; do
    tag=$(echo "$name" | tr -c 'a-z' '_')
    count=$(count_marker "$WORK/$fs.img" "$fs-slack-$tag")
    [ "$count" -eq 0 ] || fail "$fs: the slack of $name still holds its marker"
  done
done

[ $FAILED -eq 0 ] && echo "PASS: free space and slack are clean" || exit 1
