# Helpers for the script tests: small file system images mounted through a loop device (ext4) or
# ntfs-3g, mapped to a drive letter of the test prefix, and scanned raw afterwards. Sourced.

# Skips the test (exit 77) where this machine cannot mount images.
require_mounts() {
  if [ "$(id -u)" -ne 0 ]; then echo "SKIP: mounting file system images needs root"; exit 77; fi
  local probe; probe=$(mktemp -d)
  truncate -s 8M "$probe/p.img" && mkfs.ext4 -q -F "$probe/p.img" >/dev/null 2>&1 && mkdir "$probe/m" &&
    mount -o loop "$probe/p.img" "$probe/m" 2>/dev/null
  local ok=$?
  umount "$probe/m" 2>/dev/null
  rm -rf "$probe"
  if [ $ok -ne 0 ]; then echo "SKIP: this machine cannot mount a loop device"; exit 77; fi
}

# begin_image_test: skips where images cannot be mounted; otherwise makes the work folder $WORK,
# unmounted and removed when the test ends.
begin_image_test() {
  require_mounts
  WORK=$(mktemp -d)
  trap 'for fs in ext4 ntfs; do umount "$WORK/$fs" 2>/dev/null; done; rm -rf "$WORK"' EXIT
  FAILED=0
}

# make_image FS SIZE DIR LETTER: creates DIR/FS.img of SIZE, formats it with 4096-byte clusters,
# mounts it on DIR/FS and maps it to LETTER: of the prefix.
make_image() {
  local fs=$1 size=$2 dir=$3 letter=$4
  local img=$dir/$fs.img mnt=$dir/$fs
  rm -f "$img"; truncate -s "$size" "$img"; mkdir -p "$mnt"
  case $fs in
    ext4) mkfs.ext4 -q -F -b 4096 -m 0 -O ^has_journal "$img" >/dev/null && mount -o loop "$img" "$mnt" ;;
    ntfs) mkntfs -q -F -f -c 4096 "$img" >/dev/null 2>&1 && ntfs-3g "$img" "$mnt" ;;
  esac || { echo "cannot make the $fs image"; return 1; }
  ln -sfn "$mnt" "$WINEPREFIX/dosdevices/${letter,,}:"
}

# mount_image FS DIR LETTER: mounts an image made by make_image again and maps it.
mount_image() {
  local fs=$1 dir=$2 letter=$3
  case $fs in
    ext4) mount -o loop "$dir/$fs.img" "$dir/$fs" ;;
    ntfs) ntfs-3g "$dir/$fs.img" "$dir/$fs" ;;
  esac && ln -sfn "$dir/$fs" "$WINEPREFIX/dosdevices/${letter,,}:"
}

# release_image FS DIR LETTER: unmaps and unmounts, so that everything is on the image.
release_image() {
  local fs=$1 dir=$2 letter=$3
  rm -f "$WINEPREFIX/dosdevices/${letter,,}:"
  sync
  umount "$dir/$fs" 2>/dev/null || { sleep 1; umount "$dir/$fs"; }
}

# marker_bytes TAG SIZE: SIZE bytes made of the repeated marker "<TAG>" (no byte run of it occurs
# anywhere else).
marker_bytes() {
  local tag="<$1>" size=$2
  local unit=$tag
  while [ ${#unit} -lt 65536 ] && [ ${#unit} -lt "$size" ]; do unit=$unit$unit; done
  local reps=$(( size / ${#unit} + 1 ))
  { for ((i = 0; i < reps; i++)); do printf '%s' "$unit"; done; } | head -c "$size"
}

# plant_slack IMAGE ENDTEXT TAG: on an unmounted image, fills the rest of the cluster after the
# unique text ENDTEXT (the last bytes of a file) with marker TAG, as a deleted file would have left
# it. Fails when ENDTEXT is not found.
plant_slack() {
  local image=$1 endtext=$2 tag=$3 at
  at=$(grep -obUa -F -- "$endtext" "$image" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] || return 1
  local start=$((at + ${#endtext}))
  local stop=$(( (start + 4095) / 4096 * 4096 ))
  [ $stop -gt $start ] || return 1
  marker_bytes "$tag" $((stop - start)) | dd of="$image" bs=1 seek=$start conv=notrunc status=none
}

# count_marker IMAGE TAG: how often the marker occurs in the raw image.
count_marker() { grep -c -a -F -- "<$2>" "$1" || true; }

# brisan_cli ARGS...: runs the command-line program of the build under test.
brisan_cli() { "$WINELOADER" "$BUILD_DIR/brisan-cli.exe" "$@"; }

fail() { echo "FAIL: $*"; FAILED=1; }

# stop_cli SIGNAL PID: sends SIGNAL to the Wine process that the background subshell PID started,
# waits for it, then until the Wine server has finished with it; returns the subshell's exit status.
# A killed process's handles are closed, and its delete-on-close files removed, by the server after
# the process is gone: the drive shows what the kill left only then. The script tests run one at a
# time, so the test may stop the server, which is gone only once it has finished with every process.
stop_cli() {
  local rc
  pkill "-$1" -P "$2"
  wait "$2" 2>/dev/null; rc=$?
  "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
  return $rc
}

# names_on IMAGE LIST [JOURNAL]: the names of the file LIST (one a line, UTF-8) that occur in the raw
# image, as UTF-16 (how NTFS stores them) or as UTF-8 (ext4), one a line with where the copies lie:
# "free-record", "file-record" or "folder-record" (records of NTFS's file table: free, or in use by a
# file or a folder), "index-end" (the last 600 bytes of an NTFS index block: less than one entry of
# the longest name), "index" (the rest of an index block), "journal" (a 4 KiB block listed, one number a line,
# in the file JOURNAL) or "other".
names_on() {
  perl -e '
    use strict; use warnings; use Encode;
    my ($image, $list, $journal) = @ARGV;
    open my $in, "<:raw", $image or die "$image: $!"; local $/; my $data = <$in>; close $in;
    open my $names, "<:raw", $list or die "$list: $!"; my @names = grep { length } split /\n/, <$names>;
    my %journal;
    if ($journal) { open my $j, "<", $journal or die "$journal: $!"; $journal{$_ + 0} = 1 for grep { /\d/ } split /\s+/, <$j>; }
    sub place { my $at = shift;
      my $record = $at - $at % 1024;
      if (substr($data, $record, 4) eq "FILE") {
        my $flags = unpack("v", substr($data, $record + 0x16, 2));
        return !($flags & 1) ? "free-record" : ($flags & 2) ? "folder-record" : "file-record"; }
      return $at % 4096 >= 4096 - 600 ? "index-end" : "index" if substr($data, $at - $at % 4096, 4) eq "INDX";
      return "journal" if $journal{int($at / 4096)};
      return "other"; }
    for my $name (@names) {
      my %places;
      for my $form ($name, encode("UTF-16LE", decode("UTF-8", $name))) {
        my $at = -1;
        $places{place($at)}++ while ($at = index($data, $form, $at + 1)) >= 0;
      }
      print "$name\t", join(" ", map { "$_:$places{$_}" } sort keys %places), "\n" if %places;
    }' "$@"
}
