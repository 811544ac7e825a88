#!/usr/bin/env bash
# brisan-cli destroys exactly what was named, on real ext4, NTFS, exFAT and FAT32 images: one table of
# cases, each with its exit code, a piece of its output, the markers that must stay and those that must
# go. Links (to files and folders, and a mount inside a folder), look-alike names, roots, hard links,
# odd path forms, long and Unicode names; a FAT drive keeps no links, hard links or names that end in
# a space or a full stop, so those cases run on ext4 and NTFS alone. After each case nothing but the named item may have changed (names,
# sizes, times, modes, link counts); at the end the raw images are scanned for the markers.
# Argument: the build directory.
set -u
BUILD_DIR=$1
source "$(dirname "$0")/support/fsimage.sh"
begin_image_test
trap 'umount "$WORK/ext4/mp/mnt" "$WORK/ntfs/mp/mnt" 2>/dev/null; end_image_test' EXIT

long=$(printf 'L%.0s' $(seq 1 251)).txt                    # a name of 255 characters
deep=$(printf 'd%.0s' $(seq 1 60))
deep="$deep/$deep/$deep/$deep/$deep"                        # with the file, a path of over 300
unicode='Ωmega файл 文件.txt'

# plant FS: the fixtures, each holding a marker of its own.
plant() {
  local fs=$1 m=$2
  mkdir -p "$m/keep" "$m/t10" "$m/work" "$m/$deep" "$WORK/mptarget-$fs"
  marker_bytes "$fs-keep" 3000 > "$m/keep/k.txt"
  marker_bytes "$fs-t10" 3000 > "$m/t10/f.txt"
  marker_bytes "$fs-long" 3000 > "$m/$long"
  marker_bytes "$fs-deep" 3000 > "$m/$deep/f.txt"
  marker_bytes "$fs-uni" 3000 > "$m/$unicode"
  marker_bytes "$fs-mpt" 3000 > "$WORK/mptarget-$fs/t.txt"
  [[ $fs == *fat* ]] && { sync; return; }
  mkdir -p "$m/outside" "$m/victim" "$m/outside2" "$m/victim2" "$m/dl" "$m/dltarget" "$m/mp/mnt"
  marker_bytes "$fs-out1" 5000 > "$m/outside/notes.txt"
  ln -s ../outside/notes.txt "$m/victim/notes.txt"           # same name as its target
  marker_bytes "$fs-out2" 5000 > "$m/outside2/notes.txt"
  ln -s ../outside2/notes.txt "$m/victim2/notes.txt"
  marker_bytes "$fs-nm1" 3000 > "$m/name"
  marker_bytes "$fs-nm2" 3000 > "$m/name "
  marker_bytes "$fs-dt1" 3000 > "$m/dot"
  marker_bytes "$fs-dt2" 3000 > "$m/dot."
  marker_bytes "$fs-hl" 3000 > "$m/hl"; ln "$m/hl" "$m/hl2"
  marker_bytes "$fs-hly" 3000 > "$m/hly"; ln "$m/hly" "$m/hly2"
  marker_bytes "$fs-dli" 3000 > "$m/dl/inner.txt"
  marker_bytes "$fs-dlt" 3000 > "$m/dltarget/t.txt"
  ln -s ../dltarget "$m/dl/link"
  marker_bytes "$fs-mpi" 3000 > "$m/mp/inner.txt"
  mount --bind "$WORK/mptarget-$fs" "$m/mp/mnt"
  if [ "$fs" = ext4 ]; then
    marker_bytes "$fs-cs1" 3000 > "$m/Case"
    marker_bytes "$fs-cs2" 3000 > "$m/case"
  fi
  sync
}

# Everything on the drive and below the mount: files with size, time, mode, link count and contents,
# folders and links by name.
snapshot() {
  (cd "$1" && find . "$WORK/mptarget-$2" \( -type f -printf 'F %p %s %T@ %m %n\n' \) -o \( -type l -printf 'L %p %l\n' \) \
     -o \( -type d -printf 'D %p\n' \) | sort
   find . "$WORK/mptarget-$2" -type f -exec md5sum {} + | awk '{print "C", $2, $1}' | sort)
}

# One case a line: file systems ("all", "unix" for ext4 and NTFS, or one) | working folder | arguments (a bash array body) | exit code |
# output piece | markers that stay | markers that go | paths that may change (below the drive).
cases=(
  "unix|.|shred 'E:\\victim\\notes.txt'|1|opens as another file|out1||"
  "unix|.|shred 'E:\\victim2'|1|opens as another file|out2||victim2"
  "unix|.|shred 'E:\\name '|1|opens as another file|nm1 nm2||"
  "unix|.|shred 'E:\\dot.'|1|opens as another file|dt1 dt2||"
  "all|.|shred 'E:\\' 'E:' 'E:\\.' 'E:\\keep\\..' '\\\\?\\E:\\' 'e:/'|1|0 shredded, 1 failed|keep||"
  "all|work|shred 'E:/t10'|0|shredded: E:/t10||t10|t10"
  "unix|.|shred 'E:\\hl'|1|1 other name(s) (hard links)|hl||"
  "unix|.|--hard-links shred 'E:\\hly'|0|1 other name(s) emptied||hly|hly"
  "unix|.|shred 'E:\\dl'|1|E:\\dl\\link cannot be removed|dlt|dli|dl"
  "unix|.|shred 'E:\\mp'|1|E:\\mp\\mnt|mpt|mpi|mp"
  "all|.|shred 'E:\\$long'|0|1 shredded||long|$long"
  "all|.|shred 'E:\\${deep//\//\\}\\f.txt'|0|1 shredded||deep|$deep/f.txt"
  "all|.|shred 'E:\\$unicode'|0|1 shredded||uni|$unicode"
  "ext4|.|shred 'E:\\case'|0|shredded: E:\\case|cs1|cs2|case"
  "all|.|shred 'E:\\missing'|1|no such file or folder||"
  "all|.|shred ''|2|an item is empty||"
  "all|.|--yes device '\\\\.\\E:\\'|2|not a device name||"
)

for fs in ext4 ntfs exfat fat32; do
  if ! can_mount $fs; then echo "$fs: not run, this machine cannot mount it: $CANNOT_MOUNT"; continue; fi
  make_image $fs 64M "$WORK" E || exit 1
  mnt=$WORK/$fs
  plant $fs "$mnt"
  stay=() gone=()
  for row in "${cases[@]}"; do
    IFS='|' read -r fss cwd args code piece keep go changes <<<"$row"
    case $fss in
      all) ;;
      unix) [[ $fs == *fat* ]] && { echo "$fs: not run, a FAT drive has no links, hard links or such names: brisan-cli $args"; continue; } ;;
      *) [ "$fss" = $fs ] || continue ;;
    esac
    eval "argv=($args)"
    before=$(snapshot "$mnt" $fs)
    out=$(cd "$mnt/$cwd" && brisan_cli "${argv[@]}" 2>&1 </dev/null); rc=$?
    echo "$fs: brisan-cli $args -> $rc: $(head -n 1 <<<"$out")"
    [ $rc -eq "$code" ] || fail "$fs: brisan-cli $args exited $rc, not $code: $out"
    [[ $out == *"$piece"* ]] || fail "$fs: brisan-cli $args did not say '$piece': $out"
    # Nothing but the named item changed: the lines that differ all belong to it.
    after=$(snapshot "$mnt" $fs)
    changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | cut -c3- | awk '{print $2}' | sort -u)
    # An item that could not be removed may stay under the name that its deletion step gave it.
    leftas=$(sed -n 's/.*left as E:\\\(.*\))$/\1/p' <<<"$out" | head -n 1)
    [ -n "$leftas" ] && changes="$changes ${leftas//\\//}"
    while IFS= read -r path; do
      [ -n "$path" ] || continue
      allowed=0
      for c in $changes; do [[ $path == ./$c* ]] && allowed=1; done
      # A shredded item's parent folder lists a new name for a moment; the folders themselves are
      # listed by name only, so only the item's own lines can differ.
      [ $allowed -eq 1 ] || fail "$fs: brisan-cli $args changed $path"
    done <<<"$changed"
    for t in $keep; do stay+=("$t"); done
    for t in $go; do gone+=("$t"); done
  done
  grep -q "$fs-mpt" "$WORK/mptarget-$fs/t.txt" || fail "$fs: the folder mounted inside a shredded folder lost its data"
  # The mount may have moved with a renamed folder.
  for target in $(awk -v m="$mnt/" 'index($2, m) == 1 {print $2}' /proc/self/mounts); do umount "$target"; done
  release_image $fs "$WORK" E
  for t in "${stay[@]}"; do
    [ "$t" = mpt ] && continue  # not on the image: checked above
    [ "$(count_marker "$WORK/$fs.img" "$fs-$t")" -gt 0 ] || fail "$fs: marker $t was destroyed, but it was not named"
  done
  for t in "${gone[@]}"; do
    [ "$(count_marker "$WORK/$fs.img" "$fs-$t")" -eq 0 ] || fail "$fs: marker $t is still on the image"
  done
done

[ $FAILED -eq 0 ] && echo "PASS" || exit 1
