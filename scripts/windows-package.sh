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

# The third-party parts in each library of the Qt, and each part's name, version and licence.
declare -A parts_in part_title part_licence
while IFS=$'\t' read -r kind key first second; do
    case $kind in
    uses) parts_in[$key]=$first ;;
    part) part_title[$key]=$first part_licence[$key]=$second ;;
    esac
done <"$third_party"

# qt_files PROGRAM: the Qt's libraries and folders of objects that the program's link command
# names, as third-party.txt names them.
qt_files() {
    ninja -C "$BUILD" -t commands -s "$1" | tr ' ' '\n' | awk -v qt="$QT/" '
        index($0, qt) == 1 {
            file = substr($0, length(qt) + 1)
            while (sub(/^\.\//, "", file) || sub(/\/\.\//, "/", file)) {}
            if (file ~ /\.obj$/ && match(file, /(^|\/)objects-[^\/]+\/[^\/]+\//))
                print substr(file, 1, RSTART + RLENGTH - 2)
            else if (file ~ /\.a$/)
                print file
        }' | LC_ALL=C sort -u
}

# third_party_of PROGRAM: the IDs of the third-party parts in the Qt that PROGRAM links.
third_party_of() {
    local files file ids=()
    files=$(qt_files "$1")
    for file in $files; do
        [ -n "${parts_in[$file]+set}" ] || fail "$file, linked into $1, is not in $third_party"
        # shellcheck disable=SC2206 # IDs are single words
        ids+=(${parts_in[$file]})
    done
    [ ${#ids[@]} -eq 0 ] || printf '%s\n' "${ids[@]}" | LC_ALL=C sort -u
}

# The window program links Qt; bkw-search.exe must not, as its notices say.
window_libraries=$(qt_files src/app/bkw0001.exe | sed -n 's|^\(.*\.a\)$|    \1|p')
[ -n "$window_libraries" ] ||
    fail "bkw0001.exe links no library of the Qt in $QT: $BUILD was built with another Qt"
window_parts=$(third_party_of src/app/bkw0001.exe)
[ -n "$window_parts" ] || fail "no third-party part found in the Qt that bkw0001.exe links"
[ -z "$(qt_files src/cli/bkw-search.exe)" ] || fail "bkw-search.exe links Qt, which its notices deny"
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

# Texts for Notepad: Windows line ends.
text() { sed 's/\r$//; s/$/\r/' "$@"; }
fill() {
    local template=$1
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line//@VERSION@/$version}
        line=${line//@QT_VERSION@/$qt_version}
        line=${line//@QT_DEBIAN_VERSION@/$qt_debian_version}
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
