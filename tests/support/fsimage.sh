# Helpers for the script tests: small file system images mounted through a loop device (ext4, and
# exFAT and FAT32 where the kernel has their drivers) or a FUSE program (ntfs-3g; exfat-fuse; FAT32
# through the kernel's vfat driver in a libguestfs appliance), mapped to a drive letter of the test
# prefix, and scanned raw afterwards. Sourced.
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
  trap 'for fs in ext4 ntfs exfat fat32; do unmount_fs $fs "$WORK/$fs"; done; rm -rf "$WORK"' EXIT
  FAILED=0
}

# kernel_has FS: whether the kernel mounts FS itself (loading its module where it can).
kernel_has() { grep -qw "$1" /proc/filesystems || { modprobe "$1" 2>/dev/null && grep -qw "$1" /proc/filesystems; }; }

# can_mount FS: whether this machine can mount an image of FS; when it cannot, CANNOT_MOUNT says why.
# BRISAN_FILE_SYSTEMS (for example "ext4 ntfs"), where set, leaves exFAT and FAT32 out unless named.
can_mount() {
  if [ -n "${BRISAN_FILE_SYSTEMS:-}" ] && [[ " $BRISAN_FILE_SYSTEMS " != *" $1 "* ]]; then
    CANNOT_MOUNT="left out of this run (BRISAN_FILE_SYSTEMS=$BRISAN_FILE_SYSTEMS)"
    return 1
  fi
  case $1 in
    exfat) kernel_has exfat || command -v mount.exfat-fuse >/dev/null || { CANNOT_MOUNT="no exfat driver and no exfat-fuse"; return 1; } ;;
    fat32) kernel_has vfat || { command -v guestmount >/dev/null && [ -e /dev/fuse ]; } ||
             { CANNOT_MOUNT="no vfat driver, and no guestmount (or /dev/fuse) to run it in an appliance"; return 1; } ;;
  esac
}

# mount_fs FS IMAGE DIR: mounts the image on DIR. Without the kernel's drivers: exFAT through
# exfat-fuse (which wants a block device: a loop device, freed when it is unmounted), FAT32 through the
# vfat driver of a libguestfs appliance (its process id in DIR.pid, so that an unmount can wait until
# everything is written to the image). The appliance runs without KVM: on some machines KVM is there
# but a guest under it never starts. A FUSE program removes a file that is still open at once, as
# the drive's own driver would, not by a rename to a hidden name that takes directory entries.
mount_fs() {
  local fs=$1 img=$2 mnt=$3
  case $fs in
    ext4) mount -o loop "$img" "$mnt" ;;
    ntfs) ntfs-3g "$img" "$mnt" ;;
    exfat)
      if kernel_has exfat; then mount -t exfat -o loop "$img" "$mnt"
      else
        local dev; dev=$(losetup -f --show "$img") && { mount.exfat-fuse -o hard_remove "$dev" "$mnt" >/dev/null || { losetup -d "$dev"; false; }; }
      fi ;;
    fat32)
      if kernel_has vfat; then mount -t vfat -o loop,utf8,shortname=mixed "$img" "$mnt"
      else LIBGUESTFS_BACKEND=direct LIBGUESTFS_BACKEND_SETTINGS=force_tcg guestmount --format=raw -a "$img" -m /dev/sda:/:utf8,shortname=mixed -o hard_remove --pid-file "$mnt.pid" "$mnt"
      fi ;;
  esac
}

# unmount_fs FS DIR: unmounts what mount_fs mounted on DIR, once everything is on the image; quiet
# when nothing is mounted there.
unmount_fs() {
  local fs=$1 mnt=$2
  mountpoint -q "$mnt" 2>/dev/null || return 0
  local dev; dev=$(findmnt -n -o SOURCE --target "$mnt" 2>/dev/null)
  if [ -f "$mnt.pid" ]; then
    local pid; pid=$(cat "$mnt.pid")
    guestunmount -q "$mnt" || return 1
    while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    rm -f "$mnt.pid"
  else
    umount "$mnt" 2>/dev/null || { sleep 1; umount "$mnt"; } || return 1
  fi
  [[ $fs == exfat && $dev == /dev/loop* ]] && losetup -d "$dev" 2>/dev/null
  return 0
}

# map_drive FS DIR LETTER [NAME]: maps the image's mount on DIR/NAME (NAME is FS unless given) to
# LETTER: of the prefix. A FAT32 drive's letter also names its image, DIR/NAME.img, as the drive's
# device, from which Wine tells the file system; it reads its drives when its server starts, so the
# server is stopped first.
map_drive() {
  local fs=$1 dir=$2 letter=${3,,} name=${4:-$1}
  ln -sfn "$dir/$name" "$WINEPREFIX/dosdevices/$letter:"
  if [ "$fs" = fat32 ]; then
    ln -sfn "$dir/$name.img" "$WINEPREFIX/dosdevices/$letter::"
    "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
  fi
  return 0
}

# make_image FS SIZE DIR LETTER: creates DIR/FS.img of SIZE, formats it with 4096-byte clusters,
# mounts it on DIR/FS and maps it to LETTER: of the prefix.
make_image() {
  local fs=$1 size=$2 dir=$3 letter=$4
  local img=$dir/$fs.img mnt=$dir/$fs
  rm -f "$img"; truncate -s "$size" "$img"; mkdir -p "$mnt"
  case $fs in
    ext4) mkfs.ext4 -q -F -b 4096 -m 0 -O ^has_journal "$img" >/dev/null ;;
    ntfs) mkntfs -q -F -f -c 4096 "$img" >/dev/null 2>&1 ;;
    exfat) mkfs.exfat -c 4096 "$img" >/dev/null ;;
    fat32) mkfs.vfat -F 32 -S 512 -s 8 "$img" >/dev/null 2>&1 ;;
  esac && mount_fs $fs "$img" "$mnt" || { echo "cannot make the $fs image"; return 1; }
  map_drive $fs "$dir" "$letter"
}

# mount_image FS DIR LETTER: mounts an image made by make_image again and maps it.
mount_image() {
  local fs=$1 dir=$2 letter=$3
  mount_fs $fs "$dir/$fs.img" "$dir/$fs" && map_drive $fs "$dir" "$letter"
}

# release_image FS DIR LETTER: unmaps and unmounts, so that everything is on the image.
release_image() {
  local fs=$1 dir=$2 letter=${3,,}
  rm -f "$WINEPREFIX/dosdevices/$letter:" "$WINEPREFIX/dosdevices/$letter::"
  sync
  unmount_fs $fs "$dir/$fs"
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
# grep takes four times as long over an image's long runs without a line end.
count_marker() { perl -ne 'BEGIN { $tag = shift } $n++ if index($_, $tag) >= 0; END { print $n + 0, "\n" }' "<$2>" "$1"; }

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
    # Every form of every name, found in one pass over the image: the places where the first K bytes
    # of a form begin (K: the length of the shortest form, at most 16), each then compared whole with
    # the forms that begin so. Beginnings of one length match at most one of them at a place, so no
    # place is missed.
    my (%forms_of, %places);
    my @forms = map { my $n = $_; map { [$n, $_] } ($n, encode("UTF-16LE", decode("UTF-8", $n))) } @names;
    if (@forms) {
      my $k = 16; for (@forms) { $k = length($_->[1]) if length($_->[1]) < $k; }
      push @{$forms_of{substr($_->[1], 0, $k)}}, $_ for @forms;
      my $alternatives = join "|", map { quotemeta } keys %forms_of;
      while ($data =~ /(?=($alternatives))/g) {
        my $at = $-[0];
        for (@{$forms_of{$1}}) { $places{$_->[0]}{place($at)}++ if substr($data, $at, length $_->[1]) eq $_->[1]; }
      }
    }
    for my $name (@names) {
      print "$name\t", join(" ", map { "$_:$places{$name}{$_}" } sort keys %{$places{$name}}), "\n" if $places{$name};
    }' "$@"
}
