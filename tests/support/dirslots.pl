#!/usr/bin/perl
# Reads a FAT32 or exFAT image as a forensic tool would and prints what its directory entries, in
# use or freed, still tell of names. Usage: dirslots.pl IMAGE GONE [KEPT]
#   KEPT  names of files that stay (one a line, UTF-8): a piece that one of them has too tells nothing
#   GONE  names that must be gone (one a line, UTF-8): each one that some entry still holds is printed
#         as "left<TAB>name<TAB>where", where is "long-name" (the whole name, rebuilt from the pieces of
#         consecutive entries), "piece" (one entry's piece of it: 13 characters on FAT, 15 on exFAT) or
#         "short-name" (a FAT 8.3 entry whose name, less its first byte, is the name's)
# and, for each freed entry of a file of a one-letter name (the last name a file has before it is
# deleted), "stamp<TAB>YYYY-MM-DD HH:MM:SS" of its last write.
# The whole image is read in steps of 32 bytes, as directory entries lie; no directory is followed,
# so a name whose entries lie in two clusters that are not next to each other is found by its pieces.
use strict;
use warnings;
use Encode;

my ($image, $gone, $kept) = @ARGV;
open my $in, '<:raw', $image or die "$image: $!";
local $/;
my $data = <$in>;
close $in;
my $exfat = substr($data, 3, 8) eq 'EXFAT   ';
substr($data, 82, 8) eq 'FAT32   ' or $exfat or die "$image: neither FAT32 nor exFAT\n";
my $pieceLength = $exfat ? 15 : 13;

sub lines { open my $f, '<:raw', shift or die $!; return map { decode('UTF-8', $_) } grep { length } split /\n/, <$f>; }

sub utf16 {  # the characters up to the first terminator or padding
  my $text = decode('UTF-16LE', shift);
  $text =~ s/[\x{0}\x{ffff}].*//s;
  return $text;
}

sub stampText {  # a DOS date (high word) and time (low word)
  my $stamp = shift;
  my ($date, $time) = ($stamp >> 16, $stamp & 0xffff);
  return sprintf '%04d-%02d-%02d %02d:%02d:%02d', 1980 + ($date >> 9), ($date >> 5) & 15, $date & 31, $time >> 11,
    ($time >> 5) & 63, ($time & 31) * 2;
}

my (@names, @pieces, @shorts, @stamps);
if ($exfat) {
  # A file's entries: the file entry (0x85, freed 0x05), its stream entry, then its name entries
  # (0xC1, freed 0x41), 15 characters each.
  for (my $at = 0; $at + 32 <= length $data; $at += 32) {
    my $type = ord substr($data, $at, 1);
    next unless ($type & 0x7f) == 0x05 && ord(substr($data, $at + 1, 1)) >= 2;
    my $count = ord substr($data, $at + 1, 1);
    my $name = '';
    for my $i (2 .. $count) {
      my $entry = $at + 32 * $i;
      last if $entry + 32 > length $data || (ord(substr($data, $entry, 1)) & 0x7f) != 0x41;
      my $piece = utf16(substr($data, $entry + 2, 30));
      push @pieces, $piece;
      $name .= $piece;
    }
    push @names, $name;
    my $folder = unpack('v', substr($data, $at + 4, 2)) & 0x10;
    push @stamps, stampText(unpack 'V', substr($data, $at + 12, 4)) if !($type & 0x80) && !$folder && length $name == 1;
  }
} else {
  # Long-name entries (attribute 0x0F) lie before their short entry, the last piece first.
  my @run;
  for (my $at = 0; $at + 32 <= length $data; $at += 32) {
    my $entry = substr($data, $at, 32);
    my $attributes = ord substr($entry, 11, 1);
    if ($attributes == 0x0f && substr($entry, 26, 2) eq "\0\0") {
      my $piece = utf16(substr($entry, 1, 10) . substr($entry, 14, 12) . substr($entry, 28, 4));
      push @pieces, $piece;
      unshift @run, $piece;
      next;
    }
    my $first = ord substr($entry, 0, 1);
    if ($first != 0 && !($attributes & 0xc8) && substr($entry, 1, 10) =~ /^[\x20-\x7e\x80-\xff]{10}$/) {
      push @names, join('', @run) if @run;
      push @shorts, [$first, substr($entry, 1, 10)];
      push @stamps, stampText(unpack('v', substr($entry, 24, 2)) << 16 | unpack('v', substr($entry, 22, 2)))
        if $first == 0xe5 && !($attributes & 0x10) && substr($entry, 1, 10) eq ' ' x 10;
    }
    @run = ();
  }
}

# The 8.3 name that FAT makes of a long one, less its first byte: what a freed short entry keeps.
sub shortTail {
  my $name = uc shift;
  my ($stem, $extension) = $name =~ /^(.*?)(?:\.([^.]*))?$/;
  $stem =~ s/[ .]//g;
  $extension //= '';
  $extension =~ s/ //g;
  return undef if length $stem < 3 || $stem =~ /[^\x21-\x7e]/;  # too short to tell, or not ASCII
  my $basis = length $stem > 8 ? substr($stem, 0, 6) : $stem;
  return substr($basis, 1);
}

sub piecesOf { my $name = shift; return map { substr($name, $_ * $pieceLength, $pieceLength) } 0 .. int((length($name) - 1) / $pieceLength); }
my %keptPieces = map { $_ => 1 } map { piecesOf($_) } ($kept ? lines($kept) : ());

binmode STDOUT, ':encoding(UTF-8)';
my %wholes = map { $_ => 1 } @names;
for my $name (lines($gone)) {
  my @where;
  push @where, 'long-name' if grep { index($_, $name) >= 0 } @names;
  my @own = grep { length >= 5 && !$keptPieces{$_} } piecesOf($name);
  my %found = map { $_ => 1 } @pieces;
  push @where, 'piece' if !@where && grep { $found{$_} } @own;
  my $tail = shortTail($name);
  push @where, 'short-name' if defined $tail && grep { substr($_->[1], 0, length $tail) eq $tail } @shorts;
  print "left\t$name\t", join(' ', @where), "\n" if @where;
}
print "stamp\t$_\n" for @stamps;
