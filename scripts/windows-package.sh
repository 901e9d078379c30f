#!/usr/bin/env bash
# Makes the player's archive OUTDIR/bkw-<version>-windows-x86_64.zip from the Windows build
# (build-win, or BKW_WIN_BUILD_DIR, built by scripts/windows-build.sh first): bkw0001.exe and
# bkw-search.exe, the players' README.txt, BKW's LICENSE.txt and the licence notices of Qt, of
# the third-party parts compiled into Qt's libraries that each program links, and of the compiler's
# runtime. Prints the archive's path last. Needs ROOT.
#
# The archive is reproducible: the same sources and the same Qt give the same bytes. Its entries
# come in a fixed order with fixed modes and the time SOURCE_DATE_EPOCH (by default the sources'
# time), and the programs carry no build time.
#
#   bash scripts/windows-package.sh [OUTDIR]       (default: dist)
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${BKW_WIN_BUILD_DIR:-$ROOT/build-win}
OUT=${1:-$ROOT/dist}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows package"

need_packages "${BKW_ARCHIVE_PACKAGES[@]}"
[ -f "$BUILD/CMakeCache.txt" ] || fail "$BUILD is not a Windows build tree: run scripts/windows-build.sh"
# The Qt the programs were linked with.
QT=$(cache_value "$BUILD" CMAKE_PREFIX_PATH)
info=$QT/bkw-build-info.txt
third_party=$QT/licenses/third-party.txt
for file in "$info" "$third_party"; do
    [ -f "$file" ] || fail "$file is missing: the Qt is not one of this scripts/windows-qt.sh"
done

version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "no project version in $BUILD/CMakeCache.txt"
# Who offers the source: the package contact, the one of cmake/BkwInstall.cmake.
contact=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake" 2>/dev/null)
[ -n "$contact" ] || fail "no package contact in $BUILD/CPackConfig.cmake"
name=bkw-$version-windows-x86_64

# What the Qt was built from and how, as windows-qt.sh recorded it.
qt_debian_version=$(sed -n '1s/^qt6-base \([^ ]*\) .*/\1/p' "$info")
qt_version=${qt_debian_version%%+*}
qt_compiler=$(sed -n 's/^\(g++-mingw\|mingw-w64\)/    &/p' "$info")
qt_configure=$(sed -n 's/^configure //p' "$info")
qt_source_files=$(find "$QT/source" -maxdepth 1 -type f -printf '    %f\n' 2>/dev/null | LC_ALL=C sort)
if [ -z "$qt_debian_version" ] || [ -z "$qt_configure" ] || [ -z "$qt_source_files" ]; then
    fail "$info or $QT/source is not as expected"
fi
# The configure command, folded into an indented block.
qt_configure_block=$(echo "configure $qt_configure" | fold -s -w 88 |
    sed 's/ *$//; 1s/^/    /; 2,$s/^/        /')

# The third-party parts of the Qt's objects, and each part's name, version and licence.
declare -A origins_of part_title part_licence
while IFS=$'\t' read -r kind key first second rest; do
    case $kind in
    member) origins_of[$key/$first]=$second${rest:+$'\t'$rest} ;;
    part) part_title[$key]=$first part_licence[$key]=$second ;;
    esac
done <"$third_party"
[ ${#origins_of[@]} -gt 0 ] ||
    fail "$third_party lists no objects: the Qt is from an older scripts/windows-qt.sh"

# qt_files PROGRAM: the Qt's libraries and folders of objects that the program's link command
# names, as third-party.txt names them. The command is split as the shell splits it, so that a
# cache folder with blanks stays one path.
qt_files() {
    ninja -C "$BUILD" -t commands -s "$1" |
        perl -MText::ParseWords -ne 'print "$_\n" for shellwords($_)' | awk -v qt="$QT/" '
        index($0, qt) == 1 {
            file = substr($0, length(qt) + 1)
            while (sub(/^\.\//, "", file) || sub(/\/\.\//, "/", file)) {}
            if (file ~ /\.obj$/ && match(file, /(^|\/)objects-[^\/]+\/[^\/]+\//))
                print substr(file, 1, RSTART + RLENGTH - 2)
            else if (file ~ /\.a$/)
                print file
        }' | LC_ALL=C sort -u
}

# linked_members PROGRAM: the objects of the Qt that PROGRAM holds, FILE/MEMBER as
# third-party.txt names them, from the linker's map beside it: the members of Qt's libraries
# that the link took in, and the objects of Qt's object folders, which it takes whole. Below the
# Qt's folder (whose own name may have blanks) Qt's paths have none.
linked_members() {
    local exe=$BUILD/$1 map=$BUILD/$1.map
    [ -f "$map" ] && ! [ "$exe" -nt "$map" ] || fail "$map is missing or older than $1"
    QT=$QT/ perl -ne '
        BEGIN { $qt = quotemeta $ENV{QT}; }
        sub tidy { my $p = shift; 1 while $p =~ s{(^|/)\./}{$1}; return $p; }
        print tidy($1), "/$2\n" while /$qt([^\s()]+\.a)\(([^()\s]+)\)/g;
        print tidy($1), "\n" while /$qt([^\s()]*\/objects-[^\/\s()]+\/[^\/\s()]+\/[^\s()]+\.obj)/g;
        ' "$map" | LC_ALL=C sort -u
}

# The window program links Qt; bkw-search.exe must not, as its notices say.
window_libraries=$(qt_files src/app/bkw0001.exe | sed -n 's|^\(.*\.a\)$|    \1|p')
[ -n "$window_libraries" ] ||
    fail "bkw0001.exe links no library of the Qt in $QT: $BUILD was built with another Qt"
[ -z "$(qt_files src/cli/bkw-search.exe)" ] || fail "bkw-search.exe links Qt, which its notices deny"

# The parts in what bkw0001.exe holds: each object of the Qt that it took in must be Qt's own,
# under Qt's usual licence (whose texts the archive carries), or belong to parts with a notice.
members=$(linked_members src/app/bkw0001.exe)
[ -n "$members" ] || fail "the map of bkw0001.exe names no object of the Qt in $QT"
qt_licence='qt:LicenseRef-Qt-Commercial OR LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only'
declare -A window_part_set
unaccounted=()
while IFS= read -r member; do
    [ -n "${origins_of[$member]+set}" ] ||
        fail "$member, linked into bkw0001.exe, is not in $third_party"
    IFS=$'\t' read -r -a origins <<<"${origins_of[$member]}"
    for origin in "${origins[@]}"; do
        case $origin in
        "$qt_licence") ;;
        qt:* | unaccounted:*) unaccounted+=("$member: ${origin#unaccounted:}") ;;
        *)
            [ -n "${part_title[$origin]+set}" ] || unaccounted+=("$member: part $origin")
            window_part_set[$origin]=1
            ;;
        esac
    done
done <<<"$members"
[ ${#unaccounted[@]} -eq 0 ] ||
    fail "bkw0001.exe holds parts of Qt that no notice covers: $(printf '%s; ' "${unaccounted[@]}")"
window_parts=$(printf '%s\n' "${!window_part_set[@]}" | LC_ALL=C sort)
[ -n "$window_parts" ] || fail "no third-party part found in the Qt objects that bkw0001.exe holds"
qt_third_party=$(for id in $window_parts; do
    printf '    %s\n        %s: third-party\\%s.txt\n' "${part_title[$id]}" "${part_licence[$id]}" "$id"
done)

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/bkw-package.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
dir=$STAGE/$name
mkdir -p "$dir/licenses/third-party"

# The entries' time; strip writes it into the PE headers too (the linker left them at 0).
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH

# The tested programs, without their debug information.
for exe in src/app/bkw0001.exe src/cli/bkw-search.exe; do
    x86_64-w64-mingw32-strip -o "$dir/$(basename "$exe")" "$BUILD/$exe"
done
# What the programs hold, by section: only those the compiler, the linker and the resource
# compiler make. A section of its own is data from elsewhere that no notice may name (Qt's built-in
# MIME database came as ".qtmimedatabase").
PE_SECTIONS=' .text .data .rdata .pdata .xdata .bss .edata .idata .CRT .tls .rsrc .reloc '
for exe in "$dir"/*.exe; do
    for section in $(x86_64-w64-mingw32-objdump -h "$exe" | awk '$1 ~ /^[0-9]+$/ { print $2 }'); do
        [[ $PE_SECTIONS == *" $section "* ]] ||
            fail "$(basename "$exe") holds a section $section that the notices do not account for"
    done
done

# Texts for Notepad: Windows line ends.
text() { sed 's/\r$//; s/$/\r/' "$@"; }
fill() {
    local template=$1
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line//@VERSION@/$version}
        line=${line//@QT_VERSION@/$qt_version}
        line=${line//@QT_DEBIAN_VERSION@/$qt_debian_version}
        line=${line//@CONTACT@/$contact}
        case $line in
        @QT_COMPILER@) printf '%s\n' "$qt_compiler" ;;
        @QT_CONFIGURE@) printf '%s\n' "$qt_configure_block" ;;
        @QT_SOURCE_FILES@) printf '%s\n' "$qt_source_files" ;;
        @QT_LIBRARIES@) printf '%s\n' "$window_libraries" ;;
        @QT_THIRD_PARTY@) printf '%s\n' "$qt_third_party" ;;
        # The window's manual page says it: one text for both.
        @NUMBER_FIELDS@)
            awk -v section="Number fields" -v width=97 -v indent=3 \
                -f "$ROOT/scripts/doc-section.awk" "$ROOT/docs/bkw0001.md"
            ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$template"
}
fill "$ROOT/packaging/windows/README.txt" | text >"$dir/README.txt"
fill "$ROOT/packaging/windows/licenses-README.txt" | text >"$dir/licenses/README.txt"
text "$ROOT/LICENSE" >"$dir/LICENSE.txt"

# The licence texts as Qt's source has them, and each third-party part's notice.
licenses=$QT/licenses
text "$licenses/LGPL-3.0-only.txt" >"$dir/licenses/LGPL-3.0-only.txt"
text "$licenses/GPL-3.0-only.txt" >"$dir/licenses/GPL-3.0-only.txt"
text "$licenses/debian-copyright" >"$dir/licenses/qt6-base-copyright.txt"
for id in $window_parts; do
    text "$licenses/third-party/$id.txt" >"$dir/licenses/third-party/$id.txt"
done
text /usr/share/doc/mingw-w64-x86-64-dev/copyright >"$dir/licenses/mingw-w64.txt"

mkdir -p "$OUT"
archive=$(cd "$OUT" && pwd)/$name.zip
rm -f "$archive"
find "$dir" -type f -exec chmod 0644 {} +
chmod 0755 "$dir"/*.exe
find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# The programs and texts at the top of the archive, so they unpack straight into the game's folder.
# Files only, sorted bytewise; -X leaves out the owner and the extra time fields, and the zip
# format's local times are taken in UTC.
(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$archive")
say "$(basename "$archive"): $(du -k "$archive" | cut -f1) KB, $(unzip -Z1 "$archive" | wc -l) files" >&2
echo "$archive"
