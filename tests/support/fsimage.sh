# Helpers for the script tests: small file system images mounted through a loop device (ext4, and
# exFAT and FAT32 where the kernel has their drivers) or a FUSE program (ntfs-3g; exfat-fuse; FAT32
# through the kernel's vfat driver in a libguestfs appliance), mapped to a drive letter of the test
# prefix, and scanned raw afterwards. Sourced.
#
# The appliance (a small virtual machine, run without KVM: on some machines KVM is there but a guest
# under it never starts) takes long to start, so one serves every FAT32 mount of a run: the first
# mount starts it, with one spare disk, its slot. A mount copies the image into the slot, has the
# guest drop what it had cached of the disk, mounts the disk there and serves it on the mount point
# (mount-local); the unmount unmounts it in the guest, once everything is written, and copies the
# file system back into the image. So the image holds exactly what the guest wrote, and what a test
# plants into the unmounted image is what the next mount reads. The appliance lives in the folder
# BRISAN_APPLIANCE_DIR where that is set (scripts/test makes one for each build's run and stops the
# appliance at its end), else in the test's work folder, stopping with the test. It serves one
# FAT32 drive at a time.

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
  APPLIANCE_DIR=${BRISAN_APPLIANCE_DIR:-$WORK/appliance}
  mkdir -p "$APPLIANCE_DIR"
  trap end_image_test EXIT
  FAILED=0
}

# end_image_test: unmounts every image of the work folder and removes it, with the test's own appliance.
end_image_test() {
  for fs in ext4 ntfs exfat fat32; do unmount_fs $fs "$WORK/$fs"; done
  unserve_fat32
  [ -n "${BRISAN_APPLIANCE_DIR:-}" ] || stop_appliance
  rm -rf "$WORK"
}

# appliance COMMAND...: runs guestfish commands (separated by ":") in the appliance.
appliance() { guestfish --remote="$(cat "$APPLIANCE_DIR/pid")" -- "$@"; }

# The slot's size (sparse): what the largest FAT32 image may have.
APPLIANCE_SLOT=$((1024 * 1024 * 1024))

# start_appliance: starts the appliance of APPLIANCE_DIR unless it is running.
start_appliance() {
  (
    flock 9
    [ -f "$APPLIANCE_DIR/pid" ] && appliance ping-daemon 2>/dev/null && exit 0
    rm -f "$APPLIANCE_DIR/slot" "$APPLIANCE_DIR/served"
    truncate -s $APPLIANCE_SLOT "$APPLIANCE_DIR/slot"
    # Its server stays after the lock is given back: without the lock's descriptor.
    listen=$(LIBGUESTFS_BACKEND=direct LIBGUESTFS_BACKEND_SETTINGS=force_tcg \
      guestfish --listen --format=raw -a "$APPLIANCE_DIR/slot" </dev/null 2>>"$APPLIANCE_DIR/log" 9>&-) || exit 1
    pid=${listen#GUESTFISH_PID=}
    echo "${pid%%;*}" > "$APPLIANCE_DIR/pid"
    appliance run 2>>"$APPLIANCE_DIR/log" || { stop_appliance; exit 1; }
  ) 9>"$APPLIANCE_DIR/lock"
}

# stop_appliance: stops the appliance of APPLIANCE_DIR, if it runs, and waits until it is gone.
stop_appliance() {
  [ -f "$APPLIANCE_DIR/pid" ] || return 0
  local pid; pid=$(cat "$APPLIANCE_DIR/pid")
  unserve_fat32
  appliance exit 2>/dev/null || kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
  rm -f "$APPLIANCE_DIR/pid" "$APPLIANCE_DIR/slot"
}

# unserve_fat32: unmounts the drive that the appliance serves, if any.
unserve_fat32() {
  [ -f "$APPLIANCE_DIR/served" ] || return 0
  unmount_fs fat32 "$(cat "$APPLIANCE_DIR/served")"
  rm -f "$APPLIANCE_DIR/served"
}

# serve_fat32 IMAGE DIR: mounts the FAT32 image on DIR through the appliance (its client's process
# id in DIR.pid, the image's path in DIR.image). A drive that a test stopped before its end left
# served is unmounted first; a second drive of the same test is refused.
serve_fat32() {
  local img=$1 mnt=$2 served
  [ "$(stat -c %s "$img")" -le $APPLIANCE_SLOT ] || { echo "$img is larger than the appliance's slot"; return 1; }
  # While it serves a drive the appliance answers nothing else.
  served=$(cat "$APPLIANCE_DIR/served" 2>/dev/null)
  [[ -z $served || $served != "$WORK"/* ]] || { echo "$served is mounted: the appliance serves one FAT32 drive at a time"; return 1; }
  unserve_fat32
  start_appliance || { echo "cannot start the FAT32 appliance (see $APPLIANCE_DIR/log)"; return 1; }
  dd if="$img" of="$APPLIANCE_DIR/slot" bs=1M conv=notrunc status=none &&
    appliance umount-all : blockdev-flushbufs /dev/sda : drop-caches 3 : \
      mount-options utf8,shortname=mixed /dev/sda / : mount-local "$mnt" options:hard_remove || return 1
  echo "$mnt" > "$APPLIANCE_DIR/served"
  echo "$img" > "$mnt.image"
  appliance mount-local-run >>"$APPLIANCE_DIR/log" 2>&1 &
  echo $! > "$mnt.pid"
  until mountpoint -q "$mnt"; do
    kill -0 $! 2>/dev/null || { echo "the appliance did not serve $img"; return 1; }
    sleep 0.1
  done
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
    fat32) kernel_has vfat || { command -v guestfish >/dev/null && command -v guestunmount >/dev/null && [ -e /dev/fuse ]; } ||
             { CANNOT_MOUNT="no vfat driver, and no guestfish and guestunmount (or /dev/fuse) to run it in an appliance"; return 1; } ;;
  esac
}

# mount_fs FS IMAGE DIR: mounts the image on DIR. Without the kernel's drivers: exFAT through
# exfat-fuse (which wants a block device: a loop device, freed when it is unmounted), FAT32 through the
# appliance. A FUSE program removes a file that is still open at once, as the drive's own driver
# would, not by a rename to a hidden name that takes directory entries.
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
      else serve_fat32 "$img" "$mnt"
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
    # Served by the appliance: once it has stopped serving the drive, unmounted in the guest and
    # written to the slot, which is copied back into the image.
    local pid; pid=$(cat "$mnt.pid")
    guestunmount -q "$mnt" || return 1
    while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    rm -f "$mnt.pid" "$APPLIANCE_DIR/served"
    appliance umount-all : sync : blockdev-flushbufs /dev/sda || return 1
    dd if="$APPLIANCE_DIR/slot" of="$(cat "$mnt.image")" bs=1M count="$(stat -c %s "$(cat "$mnt.image")")" \
      iflag=count_bytes conv=notrunc status=none || return 1
    rm -f "$mnt.image"
  else
    umount "$mnt" 2>/dev/null || { sleep 1; umount "$mnt"; } || return 1
  fi
  [[ $fs == exfat && $dev == /dev/loop* ]] && losetup -d "$dev" 2>/dev/null
  return 0
}

# map_drive FS DIR LETTER [NAME]: maps the image's mount on DIR/NAME (NAME is FS unless given) to
# LETTER: of the prefix. A FAT32 or exFAT drive's letter also names its image, DIR/NAME.img, as the
# drive's device, as a drive of Windows has one: Wine tells FAT32 from it (exFAT it calls NTFS, and a
# program reads the device's first sector to tell); it reads its drives when its server starts, so the
# server is stopped first.
map_drive() {
  local fs=$1 dir=$2 letter=${3,,} name=${4:-$1}
  ln -sfn "$dir/$name" "$WINEPREFIX/dosdevices/$letter:"
  if [ "$fs" = fat32 ] || [ "$fs" = exfat ]; then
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
