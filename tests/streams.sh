#!/usr/bin/env bash
# The named streams of files and folders on a real NTFS image, shredded with them: a resident
# Zone.Identifier with the address a download came from, a stream of 200 KiB, a folder's stream, a
# file with three streams (one empty), and a file whose shred is cancelled in a stream (it stays, with
# its other streams). The image is mounted with ntfs-3g's streams_interface=windows, under which Wine
# opens a stream by its name; Wine cannot list a file's streams, so the test program names what was
# planted. Afterwards the raw image holds no marker of a shredded stream. Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
letter=N
img=$WORK/ntfs.img
mnt=$WORK/ntfs
truncate -s 32M "$img"; mkntfs -q -F -f -c 4096 "$img" >/dev/null 2>&1; mkdir -p "$mnt"
ntfs-3g -o streams_interface=windows "$img" "$mnt" || { echo "SKIP: ntfs-3g cannot mount with named streams"; exit 77; }
map_drive ntfs "$WORK" $letter

echo "main" > "$mnt/resident.txt"
printf '[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/<ntfs-url>/report.docx\r\n' > "$mnt/resident.txt:Zone.Identifier"
echo "main" > "$mnt/large.bin"
marker_bytes ntfs-payload 204800 > "$mnt/large.bin:payload"
mkdir "$mnt/folder"
marker_bytes ntfs-folder 3000 > "$mnt/folder:folderstream" || fail "a folder's stream cannot be made"
marker_bytes ntfs-inner 2000 > "$mnt/folder/inner.txt"
marker_bytes ntfs-innerzone 300 > "$mnt/folder/inner.txt:Zone.Identifier"
echo "main" > "$mnt/three.txt"
marker_bytes ntfs-one 500 > "$mnt/three.txt:one"
marker_bytes ntfs-two 9000 > "$mnt/three.txt:two"
: > "$mnt/three.txt:empty"
marker_bytes ntfs-keptmain 5000 > "$mnt/kept.bin"
head -c 1048576 /dev/zero > "$mnt/kept.bin:first"
marker_bytes ntfs-second 7000 > "$mnt/kept.bin:second"
sync
gone="url payload folder inner innerzone one two"
for tag in $gone keptmain second; do
  [ "$(count_marker "$img" "ntfs-$tag")" -gt 0 ] || fail "marker $tag is not on the image to begin with"
done

out=$(BRISAN_STREAMS_DRIVE=$letter: "$WINELOADER" "$BUILD_DIR/tests/test_streams.exe" --gtest_color=no 2>&1); rc=$?
grep -E '^\[ +(OK|FAILED|SKIPPED) +\]' <<<"$out"
[ $rc -eq 0 ] || fail "the stream cases failed: $(tail -n 30 <<<"$out")"
grep -q '\[  SKIPPED \]' <<<"$out" && fail "the stream cases skipped: $out"
[ -e "$mnt/kept.bin" ] || fail "kept.bin, whose shred was cancelled, is gone"

"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
release_image ntfs "$WORK" $letter
for tag in $gone; do
  [ "$(count_marker "$img" "ntfs-$tag")" -eq 0 ] || fail "marker $tag of a shredded stream is still on the image"
done
for tag in keptmain second; do
  [ "$(count_marker "$img" "ntfs-$tag")" -gt 0 ] || fail "marker $tag of the cancelled file is gone"
done
echo "streams: $(wc -w <<<"$gone") markers of shredded streams scanned for"

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
