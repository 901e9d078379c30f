#!/usr/bin/env bash
# Linux package stage: makes the Debian package from the Linux build (scripts/linux-package.sh),
# under umask 077, and checks it: lintian -I finds nothing to report, every
# folder in it is 0755 and every file 0644 or 0755, owned by root, it holds exactly the files
# listed below, it depends on Debian's Qt 6, and bkw-search from an unpacked copy prints its
# version. Needs ROOT and the build tree of bkw.sh test (build/, or BKW_BUILD_DIR).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="linux package stage"

EXPECTED_FILES='./usr/bin/bkw-search
./usr/bin/bkw0001
./usr/share/doc/bkw/changelog.gz
./usr/share/doc/bkw/copyright
./usr/share/icons/hicolor/256x256/apps/bkw0001.png
./usr/share/lintian/overrides/bkw
./usr/share/man/man1/bkw-search.1.gz
./usr/share/man/man1/bkw0001.1.gz'

need_packages "${BKW_RELEASE_PACKAGES[@]}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bkw-deb-check.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# A caller's umask must not reach the package: all users read what it installs.
package=$(umask 077 && bash "$ROOT/scripts/linux-package.sh" "$WORK" | tail -n 1)
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
[ "$(basename "$package")" = "bkw_${version}_amd64.deb" ] ||
    fail "the package is $(basename "$package"), not bkw_${version}_amd64.deb"

# lintian, with its informational tags too (-I), reports nothing: no error, no warning, no note.
# Run as root it says so, which is no report. What the package means despite lintian is in its
# overrides (packaging/debian/lintian-overrides), which lintian then leaves out.
lintian -I --tag-display-limit 0 "$package" >"$WORK/lintian.log" 2>&1 || true
reports=$(grep -v '^running with root privileges is not recommended!$' "$WORK/lintian.log" || true)
[ -z "$reports" ] || fail "lintian -I reports on $(basename "$package"): $reports"

# lintian tells fortification by the checked calls (__memcpy_chk, ...) a program makes, and these
# make none: the overrides take its tag back, so the flag itself is checked on every compile
# command of the programs' sources (and of their generated sources).
unfortified=$(perl -MJSON::PP -e '
    my ($commands, $root, $build) = @ARGV;
    open(my $in, "<", $commands) or die "cannot read $commands\n";
    my $entries = decode_json(do { local $/; <$in> });
    my @sources = grep { index($_->{file}, "$root/src/") == 0 || index($_->{file}, "$build/src/") == 0 }
        @$entries;
    die "no compile command of the programs in $commands\n" unless @sources;
    print "$_->{file}\n" for grep { $_->{command} !~ /(^|\s)-D_FORTIFY_SOURCE=2(\s|$)/ } @sources;
' "$BUILD/compile_commands.json" "$ROOT" "$BUILD") ||
    fail "cannot read the compile commands of $BUILD"
[ -z "$unfortified" ] || fail "compiled without -D_FORTIFY_SOURCE=2: $unfortified"

# Every folder 0755, every file 0644 or 0755, all of them root's.
odd=$(dpkg-deb --fsys-tarfile "$package" | tar -tv |
    awk '$1 != "drwxr-xr-x" && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" || $2 != "root/root"')
[ -z "$odd" ] || fail "entries of $(basename "$package") with other modes or owners: $odd"

files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$files" = "$EXPECTED_FILES" ] ||
    fail "the package holds other files than expected: $(diff <(echo "$EXPECTED_FILES") <(echo "$files") | tr '\n' ' ')"

depends=$(dpkg-deb --field "$package" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $library"[\ ,]* ]] || fail "the package does not depend on $library: $depends"
done

dpkg-deb --extract "$package" "$WORK/root"
printed=$("$WORK/root/usr/bin/bkw-search" --version)
[ "$printed" = "bkw-search $version" ] ||
    fail "the packaged bkw-search --version printed \"$printed\", not \"bkw-search $version\""
say "$(basename "$package"): lintian -I reports nothing, every program source fortified, folders 0755, $(echo "$files" | wc -l) files, bkw-search $version"
