#!/usr/bin/env bash
# scripts/windows-qt.sh before it builds anything (--prefix): the Qt's cache folder is named by
# the source package it is built from. A source folder that is not there, whose files are not
# the ones its .dsc lists, or that lacks one, is refused, and so is one whose debian/changelog
# gives no date (the time of the build); another source package names another folder; a cache
# folder with blanks is one. The machine's packages are stood in for by a dpkg-query of the test's own.
#   bash tests/scripts/windows-qt-source-test.sh scripts
set -euo pipefail

scripts=$(cd "$1" && pwd)
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# The stand-in: every package installed; qt6-base-dev from the source version 6.4.2+dfsg-10.
mkdir bin
cat >bin/dpkg-query <<'QUERY'
#!/bin/sh
case "$*" in
*'${Status}'*) echo "install ok installed" ;;
*'${source:Version}'*) echo "6.4.2+dfsg-10" ;;
*) for package in "$@"; do case $package in -*|'${'*) ;; *) echo "$package 1.0" ;; esac; done ;;
esac
QUERY
chmod +x bin/dpkg-query
export PATH=$work/bin:$PATH

# source_package FOLDER DATE [UPSTREAM]: a small source package qt6-base_6.4.2+dfsg-10 in FOLDER
# whose debian/changelog entry is of DATE, with UPSTREAM as its upstream source.
source_package() {
    local folder=$1 date=$2 upstream=${3:-the upstream source}
    mkdir -p "$folder/tree/debian"
    printf 'qt6-base (6.4.2+dfsg-10) unstable; urgency=medium\n\n  * A test.\n\n -- T <t@t.invalid>  %s\n' \
        "$date" >"$folder/tree/debian/changelog"
    tar -C "$folder/tree" -cJf "$folder/qt6-base_6.4.2+dfsg-10.debian.tar.xz" debian
    printf '%s\n' "$upstream" | xz >"$folder/qt6-base_6.4.2+dfsg.orig.tar.xz"
    rm -r "$folder/tree"
    {
        printf 'Format: 3.0 (quilt)\nSource: qt6-base\nVersion: 6.4.2+dfsg-10\nChecksums-Sha256:\n'
        (cd "$folder" && for file in qt6-base_6.4.2+dfsg.orig.tar.xz qt6-base_6.4.2+dfsg-10.debian.tar.xz; do
            printf ' %s %s %s\n' "$(sha256sum <"$file" | cut -d' ' -f1)" "$(stat -c %s "$file")" "$file"
        done)
        printf 'Files:\n'
    } >"$folder/qt6-base_6.4.2+dfsg-10.dsc"
}
# prefix SOURCE [CACHE]: what windows-qt.sh --prefix prints, or its message and status.
prefix() {
    local status=0 output
    output=$(env ROOT="$scripts/.." BKW_CACHE_DIR="${2:-$work/cache}" BKW_QT_SOURCE_DIR="$1" \
        bash "$scripts/windows-qt.sh" --prefix 2>&1) || status=$?
    [ "$status" -eq 0 ] && echo "$output" || printf '%s\nstatus %s' "$(echo "$output" | tail -n 1)" "$status"
}

source_package "$work/one" 'Sun, 28 May 2023 10:41:24 +0200'
one=$(prefix "$work/one")
[[ $one =~ ^$work/cache/qt6-6\.4\.2\+dfsg-10-mingw-w64-static-[0-9a-f]{12}$ ]] ||
    check "the Qt's folder of a source" "$work/cache/qt6-6.4.2+dfsg-10-mingw-w64-static-<key>" "$one"
check "the same source, the same folder" "$one" "$(prefix "$work/one")"
check "a cache folder with blanks" "$work/a cache/${one##*/}" "$(prefix "$work/one" "$work/a cache")"

source_package "$work/other" 'Sun, 28 May 2023 10:41:24 +0200' 'a modified upstream source'
other=$(prefix "$work/other")
[ "$other" != "$one" ] && [[ $other == "$work/cache/qt6-6.4.2+dfsg-10-mingw-w64-static-"* ]] ||
    check "another source of the same name and date, another folder" "not $one" "$other"
source_package "$work/undated" 'sometime'
check "a changelog without a date" "windows Qt: cannot read the date of debian/changelog in $work/undated/qt6-base_6.4.2+dfsg-10.debian.tar.xz
status 1" "$(prefix "$work/undated")"

check "no source folder" "windows Qt: BKW_QT_SOURCE_DIR names no folder: $work/nowhere
status 1" "$(prefix "$work/nowhere")"
mkdir "$work/empty"
check "a folder without the .dsc" "windows Qt: $work/empty (BKW_QT_SOURCE_DIR) has no qt6-base_6.4.2+dfsg-10.dsc
status 1" "$(prefix "$work/empty")"

cp -r "$work/one" "$work/changed"
printf 'changed\n' | xz >"$work/changed/qt6-base_6.4.2+dfsg.orig.tar.xz"
check "a file that is not the one the .dsc lists" "windows Qt: the files in $work/changed are not the ones qt6-base_6.4.2+dfsg-10.dsc lists
status 1" "$(prefix "$work/changed")"
cp -r "$work/one" "$work/short"
rm "$work/short/qt6-base_6.4.2+dfsg-10.debian.tar.xz"
check "a file that the .dsc lists is missing" "windows Qt: the files in $work/short are not the ones qt6-base_6.4.2+dfsg-10.dsc lists
status 1" "$(prefix "$work/short")"

verdict windows-qt.sh
