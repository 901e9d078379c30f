#!/usr/bin/env bash
# Makes the player's archive OUTDIR/bkw-<version>-windows-x86_64.zip from the Windows build
# (build-win, or BKW_WIN_BUILD_DIR, built by scripts/windows-build.sh first): bkw0001.exe and
# bkw-search.exe, the players' README.txt, BKW's LICENSE.txt and the licence notices of Qt and of
# what Qt bundles. Prints the archive's path last. Needs ROOT.
#
# The archive is reproducible: the same sources and the same Qt give the same bytes. Its entries
# come in a fixed order with fixed modes and the time SOURCE_DATE_EPOCH (by default the time of
# the sources' last commit), and the programs carry no build time.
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
[ -f "$info" ] || fail "$info is missing"

version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "no project version in $BUILD/CMakeCache.txt"
name=bkw-$version-windows-x86_64

# What the Qt was built from and how, as windows-qt.sh recorded it.
qt_debian_version=$(sed -n '1s/^qt6-base \([^ ]*\) .*/\1/p' "$info")
qt_version=${qt_debian_version%%+*}
qt_compiler=$(sed -n 's/^\(g++-mingw\|mingw-w64\)/    &/p' "$info")
qt_configure=$(sed -n 's/^configure -prefix [^ ]* //p' "$info")
if [ -z "$qt_debian_version" ] || [ -z "$qt_configure" ]; then
    fail "$info is not as expected"
fi

STAGE=$(mktemp -d "${TMPDIR:-/tmp}/bkw-package.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
dir=$STAGE/$name
mkdir -p "$dir/licenses"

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
        line=${line//@QT_CONFIGURE@/$qt_configure}
        if [ "$line" = "@QT_COMPILER@" ]; then
            printf '%s\n' "$qt_compiler"
        elif [ "$line" = "@NUMBER_FIELDS@" ]; then
            # The window's manual page says it: one text for both.
            awk -v section="Number fields" -v width=97 -v indent=3 \
                -f "$ROOT/scripts/doc-section.awk" "$ROOT/docs/bkw0001.md"
        else
            printf '%s\n' "$line"
        fi
    done <"$template"
}
fill "$ROOT/packaging/windows/README.txt" | text >"$dir/README.txt"
fill "$ROOT/packaging/windows/licenses-README.txt" | text >"$dir/licenses/README.txt"
text "$ROOT/LICENSE" >"$dir/LICENSE.txt"

# The licence texts as Qt's source has them.
licenses=$QT/licenses
third=$licenses/3rdparty
text "$licenses/LGPL-3.0-only.txt" >"$dir/licenses/LGPL-3.0-only.txt"
text "$licenses/GPL-3.0-only.txt" >"$dir/licenses/GPL-3.0-only.txt"
text "$licenses/debian-copyright" >"$dir/licenses/qt6-base-copyright.txt"
text "$third/zlib/LICENSE" >"$dir/licenses/zlib.txt"
text "$third/libpng/LICENSE" >"$dir/licenses/libpng.txt"
text "$third/libjpeg/LICENSE" "$third/libjpeg/ijg-license.txt" "$third/libjpeg/zlib-license.txt" \
    >"$dir/licenses/libjpeg.txt"
text "$third/harfbuzz-ng/COPYING" >"$dir/licenses/harfbuzz.txt"
text "$third/pcre2/LICENCE" "$third/pcre2/LICENCE-SLJIT" >"$dir/licenses/pcre2.txt"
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
