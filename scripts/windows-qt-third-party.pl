#!/usr/bin/perl
# The third-party parts compiled into each library of a Qt build, and their licence texts, as the
# build itself shows them: scripts/windows-qt.sh runs it after installing the Qt.
#
#   perl scripts/windows-qt-third-party.pl SOURCE BUILD INSTALLED
#
# Qt describes each third-party part in a qt_attribution.json: its name, version and licence, and
# which files are the part (its folder, or the files or the folder the entry names). For each
# static library and each folder of installed objects below INSTALLED, Ninja's records in BUILD
# give the objects, the files each object was compiled from (its dependency file) and the inputs
# of the generated files among them (rcc's resources). A part is in an object when one of those
# files is one of its files, or was made from them by a generator of Qt's util/ folder. Every
# other file must be Qt's own: under Qt's licence by its SPDX line, or without any licence words
# (pictures), or, for a file configure wrote, Qt's configuration (see origin_of_configured).
# Qt's files under another licence (BSD-3-Clause) make a part of their own.
#
# Writes INSTALLED/licenses/third-party.txt, tab-separated:
#   part  ID  NAME-AND-VERSION  LICENCE   one line for each part found in any library
#   uses  FILE  ID ID ...                 the parts of FILE (a .a file, or a folder
#                                         .../objects-*/NAME of installed objects), by spaces
#   member  FILE  MEMBER  ORIGIN...       the origins of each object of FILE (its name in the
#                                         archive, or its path in the folder): part IDs,
#                                         "qt:LICENCE" for Qt's own files, "unaccounted:PATH" for
#                                         a file of no known origin
# and INSTALLED/licenses/third-party/ID.txt, each part's notice: its name, copyright and licence
# texts.
use strict;
use warnings;
use File::Find;
use File::Path qw(make_path);
use JSON::PP;

my ($source, $build, $installed) = @ARGV;
die "usage: windows-qt-third-party.pl SOURCE BUILD INSTALLED\n" unless defined $installed;

# a/b/../c as a/c; the folders named are real ones without links, so no lookup is needed.
sub tidy {
    my @parts;
    for my $part (split m{/}, shift) {
        next if $part eq '.' || $part eq '';
        if ($part eq '..' && @parts && $parts[-1] ne '..') { pop @parts; next; }
        push @parts, $part;
    }
    return join '/', @parts;
}

# A path as Ninja records it (absolute, or relative to BUILD) as a path relative to SOURCE, or
# undef when it is outside SOURCE.
my $source_root = tidy($source);
my $build_root = tidy($build);
sub in_source {
    my $path = shift;
    $path = "$build_root/$path" unless $path =~ m{^/};
    $path = tidy($path);
    return substr($path, length($source_root) + 1) if index($path, "$source_root/") == 0;
    return undef;
}
sub in_build {
    my $path = shift;
    return $path unless $path =~ m{^/};
    $path = tidy($path);
    return substr($path, length($build_root) + 1) if index($path, "$build_root/") == 0;
    return undef;
}

sub ninja {
    my @command = ('ninja', '-C', $build, '-t', @_);
    open(my $out, '-|', @command) or die "cannot run @command: $!\n";
    my @lines = <$out>;
    close($out) or die "@command failed\n";
    chomp @lines;
    return @lines;
}

# The explicit and implicit inputs of each target, from "ninja -t query".
sub inputs_of {
    my %inputs;
    my @targets = @_;
    while (my @batch = splice(@targets, 0, 200)) {
        my ($target, $section);
        for (ninja('query', @batch)) {
            if (/^(\S.*):$/) { $target = $1; $section = ''; next; }
            if (/^  (input|outputs):/) { $section = $1; next; }
            next unless $section eq 'input' && /^    (\|\| )?(\| )?(.+)$/;
            next if defined $1; # order-only
            push @{ $inputs{$target} }, $3;
        }
    }
    return %inputs;
}

# The parts, from every qt_attribution.json of the source.
my @parts;
find({ no_chdir => 1, wanted => sub {
    return unless m{/qt_attribution\.json$};
    my $file = $_;
    my $folder = in_source($file) =~ s{/?qt_attribution\.json$}{}r;
    open(my $in, '<:raw', $file) or die "$file: $!\n";
    my $text = do { local $/; <$in> };
    # Qt's files have line breaks inside strings and repeat keys (the last one counts).
    my $json = JSON::PP->new->utf8->loose->relaxed->decode($text);
    for my $entry (ref $json eq 'ARRAY' ? @$json : ($json)) {
        my @covers;
        if (defined $entry->{Path}) { @covers = (tidy("$folder/$entry->{Path}")); }
        elsif (defined $entry->{Files}) { @covers = map { tidy("$folder/$_") } split ' ', $entry->{Files}; }
        else { @covers = ($folder); }
        my $licences = $entry->{LicenseFiles} // [ $entry->{LicenseFile} // () ];
        push @parts, { %$entry, folder => $folder, covers => \@covers,
                       licence_files => [ map { tidy("$folder/$_") } @$licences ] };
    }
}}, $source);
die "no qt_attribution.json in $source\n" unless @parts;

sub part_of_file {
    my $file = shift;
    return grep {
        my $part = $_;
        grep { $file eq $_ || index($file, "$_/") == 0 } @{ $part->{covers} }
    } @parts;
}

# Each object's files, from Ninja's dependency records (the source and the headers).
my %deps;
{
    my $object;
    for (ninja('deps')) {
        if (/^(\S.*): #deps/) { $object = $1; next; }
        push @{ $deps{$object} }, $1 if defined $object && /^    (.+)$/;
    }
}

# The installed libraries and object folders, and the build's objects that make each.
my %objects_of;
find({ no_chdir => 1, wanted => sub {
    return if $_ eq $installed;
    my $relative = substr($_, length($installed) + 1);
    if (-f $_ && $relative =~ /\.a$/) {
        die "$relative is not in the build folder\n" unless -f "$build/$relative";
        $objects_of{$relative} = [];
    } elsif (-d $_ && $relative =~ m{(^|/)objects-[^/]+/([^/]+)$}) {
        my $target = $2;
        $objects_of{$relative} = [ grep { m{(^|/)CMakeFiles/\Q$target\E\.dir/} } keys %deps ];
        die "no objects for $relative in the build's records\n" unless @{ $objects_of{$relative} };
    }
}}, $installed);
my %archive_inputs = inputs_of(grep { /\.a$/ } keys %objects_of);
for my $archive (grep { /\.a$/ } keys %objects_of) {
    $objects_of{$archive} = [ grep { /\.obj$/ } @{ $archive_inputs{$archive} // [] } ];
    die "no objects for $archive in the build's records\n" unless @{ $objects_of{$archive} };
}

# The source files behind each file that the build generates, following generated inputs a few
# steps back. Files that the build made otherwise (headers that configure wrote, moc's files)
# are not Ninja's targets; they come from files that the objects' records name themselves.
my %targets = map { /^(.+): \S+$/ ? ($1 => 1) : () } ninja('targets', 'all');
sub generated { my $file = in_build(shift); return defined $file && $targets{$file}; }
my %generated_from;
{
    my %pending;
    for my $files (values %deps) {
        $pending{$_} = 1 for grep { !defined in_source($_) && generated($_) } @$files;
    }
    for my $step (1 .. 4) {
        last unless %pending;
        my %inputs = inputs_of(map { in_build($_) } keys %pending);
        my %next;
        for my $file (keys %pending) {
            my @inputs = @{ $inputs{in_build($file)} // [] };
            $generated_from{$file} = \@inputs;
            $next{$_} = 1 for grep {
                !defined in_source($_) && generated($_) && !exists $generated_from{$_}
            } @inputs;
        }
        %pending = %next;
    }
}
# The files behind an object: the sources in SOURCE, and the files in BUILD that no build step
# makes (configure wrote them), each once.
sub source_files {
    my %seen;
    my @todo = @_;
    my (@found, @configured);
    while (defined(my $file = shift @todo)) {
        next if $seen{$file}++;
        if (defined(my $relative = in_source($file))) { push @found, $relative; next; }
        if (exists $generated_from{$file}) { push @todo, @{ $generated_from{$file} }; next; }
        my $built = in_build($file);
        push @configured, $built if defined $built && $built =~ m{^[^/]} && !generated($file);
    }
    return (\@found, \@configured);
}

# Qt's licence for a file, from the SPDX line at its head: Qt's files name Qt's commercial
# licence and the free one they are under. Undef for a file without such a line.
my $qt_licence = 'LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only';
sub qt_spdx {
    my $head = substr(shift, 0, 4000);
    return undef unless $head =~ /SPDX-License-Identifier:\s*([^\r\n]*?)\s*(?:\*\/)?\s*$/m;
    my $expression = $1;
    return $expression =~ /^LicenseRef-Qt-Commercial OR / ? $expression : '';
}
sub read_file {
    my $path = shift;
    open(my $in, '<:raw', $path) or return undef;
    my $text = do { local $/; <$in> };
    close($in);
    return $text;
}

# Where a file of Qt's source that no part covers comes from: Qt itself under the licence its
# SPDX line names, or, for a file without any copyright or licence words (pictures, templates),
# Qt under its usual licence, as Debian's copyright file gives such files. A file under another
# licence is unaccounted for: no notice covers it.
my %origin_of;
sub origin_of_source {
    my $file = shift;
    return $origin_of{$file} //= do {
        my $text = read_file("$source/$file") // '';
        my $spdx = qt_spdx($text);
        defined $spdx ? ($spdx ne '' ? "qt:$spdx" : "unaccounted:$file")
            : substr($text, 0, 4000) =~ /copyright|licen[cs]e/i ? "unaccounted:$file"
            : "qt:$qt_licence";
    };
}

# A file that configure wrote is Qt's own when its SPDX line says so, when it is a template of
# the source filled in (FILE.in beside it there), or when it holds nothing but configuration:
# lines of the preprocessor, comments and plugin imports (module and feature headers, plugin
# lists), moc's output for a header of the source, or a list of resources. Anything else (the
# data of Qt's MIME database, for one) came from a file that the build's records do not show.
sub origin_of_configured {
    my $file = shift;
    return $origin_of{"build:$file"} //= do {
        my $text = read_file("$build/$file") // '';
        my $spdx = qt_spdx($text);
        my $bare = $text =~ s{/\*.*?\*/}{}gsr =~ s{//[^\n]*}{}gr =~ s{\\\n}{ }gr;
        defined $spdx ? ($spdx ne '' ? "qt:$spdx" : "unaccounted:build/$file")
            : -f "$source/$file.in" ? origin_of_source("$file.in")
            : $bare !~ /^(?![ \t]*(?:#|Q_IMPORT_PLUGIN\(\w+\)[ \t]*$|$))/m
                || $text =~ /\A\/\*+\n\*\* Meta object code from reading C\+\+ file /
                || $text =~ /\A<!DOCTYPE RCC>|\A<RCC>/ ? "qt:$qt_licence"
            : "unaccounted:build/$file";
    };
}

# The parts a file of the source was made from by one of Qt's generators in util/: its head says
# "generated by gradientgen" (or "by util/gradientgen/..."), and the attribution in that tool's
# folder names the tool's input, not the file it wrote (WebGradients' colours in webgradients.cpp).
my %made_from;
sub parts_of_generator {
    my $file = shift;
    return @{ $made_from{$file} //= do {
        my $head = substr(read_file("$source/$file") // '', 0, 4000);
        my @made;
        while ($head =~ /generated by (?:util\/)?([\w-]+)/gi) {
            my $folder = "util/$1";
            push @made, grep { $_->{folder} eq $folder } @parts if -d "$source/$folder";
        }
        \@made;
    } };
}

# Each object's origins: the IDs of the parts its files belong to, "qt:LICENCE" for Qt's own
# files, "unaccounted:FILE" for the others.
sub origins_of_object {
    my ($found, $configured) = source_files(@{ $deps{ shift() } // [] });
    my %origins;
    for my $file (@$found) {
        my @parts = (part_of_file($file), parts_of_generator($file));
        $origins{ $_->{Id} } = $_ for @parts;
        next if @parts;
        my $origin = origin_of_source($file);
        my $part = qt_part($origin, $file);
        $origins{ $part ? $part->{Id} : $origin } = $part // 1;
    }
    $origins{ origin_of_configured($_) } = 1 for @$configured;
    return %origins;
}

# Qt's own files under a licence other than its usual one (BSD-3-Clause, as in the entry point
# of Windows programs) make a part of their own: that licence asks for its text and the files'
# copyright lines beside the program.
my %qt_parts;
sub qt_part {
    my ($origin, $file) = @_;
    return undef unless $origin =~ /^qt:(.*)$/ && $1 ne $qt_licence;
    my $licence = $1 =~ s/^LicenseRef-Qt-Commercial OR //r;
    my $id = 'qt-' . lc($licence =~ s/[^A-Za-z0-9.]+/-/gr);
    my $part = $qt_parts{$id} //= {
        Id => $id, Name => "Qt's files under $licence", License => $licence, folder => '',
        licence_files => [ map { "LICENSES/$_.txt" } grep { $_ ne 'OR' && $_ ne 'AND' } split ' ', $licence ],
        files => {},
    };
    if (!$part->{files}{$file}++) {
        my @lines = (read_file("$source/$file") // '') =~ /^\W*(Copyright \(C\) .*?)\s*$/mg;
        my %seen;
        $part->{Copyright} = join("\n", grep { !$seen{$_}++ }
            split(/\n/, $part->{Copyright} // ''), map { "$_ ($file)" } @lines);
    }
    return $part;
}

my (%uses, %used, %members);
for my $file (sort keys %objects_of) {
    my %ids;
    for my $object (@{ $objects_of{$file} }) {
        my %origins = origins_of_object($object);
        # An archive holds its objects by their file names; a folder by their paths below it.
        my $member = $file =~ /\.a$/ ? $object =~ s{.*/}{}r : $object =~ s{.*/CMakeFiles/[^/]+\.dir/}{}r;
        $members{$file}{$member}{$_} = 1 for keys %origins;
        for my $id (grep { ref $origins{$_} } keys %origins) {
            $ids{$id} = 1;
            $used{$id} = $origins{$id};
        }
    }
    $uses{$file} = [ sort keys %ids ];
}

sub one_line { return join ' ', split ' ', shift // ''; }

make_path("$installed/licenses/third-party");
open(my $table, '>:utf8', "$installed/licenses/third-party.txt") or die "third-party.txt: $!\n";
for my $id (sort keys %used) {
    my $part = $used{$id};
    my $title = one_line($part->{Name}) . (defined $part->{Version} ? ' ' . one_line($part->{Version}) : '');
    print $table join("\t", 'part', $id, $title, one_line($part->{License} // 'not stated')), "\n";
    open(my $notice, '>:raw', "$installed/licenses/third-party/$id.txt") or die "$id.txt: $!\n";
    my $head = "$part->{Name}" . (defined $part->{Version} ? " $part->{Version}" : '') . "\n"
        . "Licence: $part->{License}\n"
        . (defined $part->{Copyright} ? "\n$part->{Copyright}\n" : '');
    binmode($notice, ':utf8');
    print $notice $head;
    binmode($notice, ':raw');
    my @texts = @{ $part->{licence_files} };
    push @texts, "$part->{folder}/$part->{CopyrightFile}" if defined $part->{CopyrightFile};
    for my $text (@texts) {
        open(my $in, '<:raw', "$source/$text") or die "$source/$text ($id): $!\n";
        print $notice "\n", do { local $/; <$in> };
    }
    print $notice "\nNo licence text beyond the above comes with it in Qt's source.\n" unless @texts;
    close($notice) or die "$id.txt: $!\n";
}
print $table join("\t", 'uses', $_, join(' ', @{ $uses{$_} })), "\n" for sort keys %uses;
for my $file (sort keys %members) {
    for my $member (sort keys %{ $members{$file} }) {
        print $table join("\t", 'member', $file, $member, sort keys %{ $members{$file}{$member} }), "\n";
    }
}
close($table) or die "third-party.txt: $!\n";
printf "%d third-party parts in %d libraries and object folders\n", scalar(keys %used),
    scalar(keys %uses);
