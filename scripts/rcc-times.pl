#!/usr/bin/perl
# The times that rcc wrote into the resources of a program file: one line "TIME COUNT" for each,
# TIME in seconds since 1970. rcc gives every entry of a resource tree 22 bytes, the last 8 of
# them its time in milliseconds, big-endian: the file's time, or SOURCE_DATE_EPOCH where that is
# set. A run of three entries at that distance whose times are whole seconds between 2000 and
# 2038 is taken as a tree; other data hardly ever looks like that.
#
#   perl scripts/rcc-times.pl PROGRAM
use strict;
use warnings;

my ($program) = @ARGV;
die "usage: rcc-times.pl PROGRAM\n" unless defined $program;
open(my $in, '<:raw', $program) or die "$program: $!\n";
my $data = do { local $/; <$in> };
close($in);

my ($earliest, $latest) = (946684800000, 2145916800000);
sub time_at {
    my ($high, $low) = unpack('NN', substr($data, shift, 8));
    my $ms = $high * 4294967296 + $low;
    return $ms >= $earliest && $ms <= $latest && $ms % 1000 == 0 ? $ms / 1000 : undef;
}
my %count;
for (my $at = 0; $at + 2 * 22 + 8 <= length $data; $at++) {
    my $time = time_at($at);
    next unless defined $time && defined time_at($at + 22) && defined time_at($at + 44);
    $count{$time}++;
}
print "$_ $count{$_}\n" for sort { $a <=> $b } keys %count;
