# What a FAT32 or exFAT image keeps of names that must be gone, for the script tests. Sourced after
# fsimage.sh.

# left_on_fat FS: writes to $WORK/left what the FAT32 or exFAT image keeps of the shredded names, as
# names_on prints it: in its directory entries, freed or not, read raw ("long-name", "piece",
# "short-name", see dirslots.pl), anywhere as a whole ("other"), and among the deleted names that The
# Sleuth Kit lists ("fls"). The names of the files that were not shredded must be among those that it
# lists; a piece of a freed long name that a kept name has too tells nothing. The last write of each freed entry of a one-letter name, the deletion step's last name, goes
# to $WORK/stamps.
left_on_fat() {
  local fs=$1 image=$WORK/$1.img name
  perl "$(dirname "${BASH_SOURCE[0]}")/dirslots.pl" "$image" "$WORK/gone" "$WORK/keptnames" > "$WORK/slots" || fail "$fs: cannot read the image"
  fls -f $fs -r -p "$image" > "$WORK/fls" 2>&1 || fail "$fs: fls cannot read the image: $(head -n 1 "$WORK/fls")"
  sed 's|^[^:]*:[[:space:]]*||; s|.*/||' "$WORK/fls" | grep -x -v -F -f - "$WORK/keptnames" > "$WORK/lost"
  [ -s "$WORK/lost" ] && fail "$fs $case: fls does not list $(wc -l < "$WORK/lost") files that were not shredded: $(head -n 3 "$WORK/lost" | tr '\n' ' ')"
  grep '^stamp' "$WORK/slots" | cut -f2 > "$WORK/stamps"
  {
    grep '^left' "$WORK/slots" | cut -f2,3
    names_on "$image" "$WORK/gone" | cut -f1 | sed 's/$/\tother/'
    fls -f $fs -r -d -p "$image" 2>/dev/null | sed 's|^[^:]*:[[:space:]]*||; s|.*/||' | grep -x -F -f "$WORK/gone" | sed 's/$/\tfls/'
  } | perl -CS -ne 'chomp; my ($name, $where) = split /\t/; push @{$at{$name}}, split / /, $where;
      END { print "$_\t", join(" ", map { "$_:1" } @{$at{$_}}), "\n" for sort keys %at }' > "$WORK/left"
}
