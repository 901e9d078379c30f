#!/usr/bin/perl
# The build-info record of a release, in the manner of Debian's .buildinfo files: the Debian
# packages of the machine that the release build reads, each with its installed version. They are
# the packages named, the essential ones (the shell, tar, gzip, coreutils, dpkg and the like),
# and everything these depend on, as installed.
#
#   perl scripts/build-info.pl write VERSION PACKAGE...     the record, on stdout
#   perl scripts/build-info.pl compare FILE PACKAGE...      this machine against the record FILE
#
# compare prints one line for each package whose version differs, that only the record has or
# that only this machine has, and exits 1 when there is any; 0 when this machine has the
# recorded packages, 2 when FILE is no record.
use strict;
use warnings;

my ($command, $argument, @roots) = @ARGV;
die "usage: build-info.pl write VERSION PACKAGE... | compare FILE PACKAGE...\n"
    unless defined $argument && ($command eq 'write' || $command eq 'compare');

# Every installed package: its version, whether it is essential, what it provides and needs.
my (%version, %needs, %providers, @essential);
open(my $query, '-|', 'dpkg-query', '-W', '-f',
     '${db:Status-Status}\t${Package}\t${Version}\t${Essential}\t${Provides}\t${Pre-Depends}, ${Depends}\n')
    or die "cannot run dpkg-query: $!\n";
while (my $line = <$query>) {
    chomp $line;
    my ($status, $name, $version, $essential, $provides, $depends) = split /\t/, $line, 6;
    next unless $status eq 'installed';
    $version{$name} = $version;
    $needs{$name} = $depends;
    push @essential, $name if $essential eq 'yes';
    for my $virtual (split /\s*,\s*/, $provides) {
        push @{ $providers{$1} }, $name if $virtual =~ /^([^\s:(]+)/;
    }
}
close($query) or die "dpkg-query failed\n";

# The installed packages that satisfy one alternative of a dependency: the package itself, or
# those that provide the name.
sub installed_as {
    my $name = shift;
    return ($name) if exists $version{$name};
    return @{ $providers{$name} // [] };
}

# The closure of the roots over Pre-Depends and Depends, as installed: of "a | b" every
# alternative that is installed.
my %in;
my @todo = (@roots, @essential);
while (defined(my $name = shift @todo)) {
    for my $package (installed_as($name)) {
        next if $in{$package}++;
        for my $alternatives (split /\s*,\s*/, $needs{$package} // '') {
            for my $alternative (split /\s*\|\s*/, $alternatives) {
                push @todo, $1 if $alternative =~ /^\s*([^\s:(]+)/;
            }
        }
    }
}
my %here = map { $_ => $version{$_} } keys %in;

if ($command eq 'write') {
    print "Format: 1.0\n";
    print "Source: bkw\n";
    print "Version: $argument\n";
    print "Build-Origin: Debian\n";
    print "Build-Architecture: amd64\n";
    print "Installed-Build-Depends:\n";
    my @names = sort keys %here;
    print map { " $names[$_] (= $here{$names[$_]})" . ($_ < $#names ? ",\n" : "\n") } 0 .. $#names;
    exit 0;
}

# compare: the record's packages against this machine's.
open(my $in, '<', $argument) or do { print STDERR "cannot read $argument: $!\n"; exit 2; };
my (%recorded, $listing);
while (my $line = <$in>) {
    if ($line =~ /^Installed-Build-Depends:\s*$/) { $listing = 1; next; }
    last if $listing && $line !~ /^\s/;
    $recorded{$1} = $2 if $listing && $line =~ /^\s+([^\s(]+) \(= ([^)]+)\),?\s*$/;
}
close($in);
unless (%recorded) { print STDERR "$argument lists no packages (Installed-Build-Depends)\n"; exit 2; }

my $differences = 0;
my %all = (%recorded, %here);
for my $name (sort keys %all) {
    # A recorded package counts as it is installed here, even where nothing here needs it.
    my ($then, $now) = ($recorded{$name}, $recorded{$name} ? $version{$name} : $here{$name});
    next if defined $then && defined $now && $then eq $now;
    $differences++;
    if (!defined $now) {
        print "$name $then in the record, not installed here\n";
    } elsif (!defined $then) {
        print "$name $now here, which the record does not list\n";
    } else {
        print "$name $then in the record, $now here\n";
    }
}
exit($differences ? 1 : 0);
