#!/usr/bin/env bash
# Windows stage: cross-builds the core, bkw-search.exe and the tests with mingw-w64 into
# build-win, runs the tests under Wine in a throw-away prefix, and checks that bkw-search.exe
# writes byte for byte the search files the Linux bkw-search writes. Needs ROOT and JOBS, and the
# Linux build (build/, or BKW_BUILD_DIR) for bkw-makesave and bkw-search.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BKW_WIN_BUILD_DIR:-$ROOT/build-win}
LINUX_BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

fail() {
    printf 'windows stage: %s\n' "$*" >&2
    exit 1
}

# The Linux programs the comparison needs.
for program in "$LINUX_BUILD/tools/bkw-makesave" "$LINUX_BUILD/src/cli/bkw-search"; do
    [ -x "$program" ] || fail "$program is missing: build the Linux tree first (bkw.sh test)"
done

started=$SECONDS
lap() { say "$1 ($((SECONDS - started)) s so far)"; }

need_packages "${BKW_WINDOWS_PACKAGES[@]}"
lap "packages ready"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DBKW_BUILD_GUI=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"
lap "cross build done"

# The programs are linked statically: they may import only Windows' own DLLs.
for exe in "$BUILD/src/cli/bkw-search.exe" "$BUILD/tests/windows/windows_tests.exe"; do
    runtime=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
        grep -iE '^(libstdc|libgcc|libwinpthread)' || true)
    [ -z "$runtime" ] || fail "$(basename "$exe") needs the DLLs $runtime"
done

# A throw-away Wine prefix, headless, without the Mono and Gecko installers.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bkw-windows.XXXXXX")
export WINEPREFIX=$WORK/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
# One wineserver for the whole stage instead of one per test program.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up $WINEPREFIX"
lap "wine prefix ready"

say "Windows tests under Wine"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
lap "Windows tests passed"

# bkw-search.exe against the Linux bkw-search: the same searches on the same generated savegame
# must give the same files. Each search: file name, then bkw-search options.
say "bkw-search.exe writes the files the Linux build writes"
SEARCHES=(
    "young talents|--age-below 21 --potential 150"
    "eu defenders|--eu --role defender --ability 100 --shortlist"
    "free agents|--nation 3 --second-nation --free-transfer"
    "everyone|--age-above 10"
)
# The same name again, replacing the first file.
REPLACEMENT="young talents|--age-above 30 --role goalkeeper --shortlist --force"

game=$WORK/game.sav
"$LINUX_BUILD/tools/bkw-makesave" --seed 8 --nations 60 --staff 6000 --players 4200 --output "$game"
cp "$game" "$WORK/game.copy"
mkdir -p "$WORK/linux/search" "$WORK/windows/search"

run_both() {
    local name=${1%%|*} options
    read -r -a options <<<"${1#*|}"
    (cd "$WORK/linux" &&
        "$LINUX_BUILD/src/cli/bkw-search" ../game.sav "${options[@]}" --name "$name" >/dev/null) ||
        fail "Linux bkw-search failed for \"$name\""
    (cd "$WORK/windows" &&
        wine "$BUILD/src/cli/bkw-search.exe" ../game.sav "${options[@]}" --name "$name" \
            >/dev/null) ||
        fail "bkw-search.exe failed for \"$name\""
}

for search in "${SEARCHES[@]}" "$REPLACEMENT"; do
    run_both "$search"
done
for search in "${SEARCHES[@]}"; do
    name=${search%%|*}
    cmp "$WORK/linux/search/$name.pls" "$WORK/windows/search/$name.pls" ||
        fail "search\\$name.pls differs between Windows and Linux"
done
(cd "$WORK/linux/search" && ls -A) >"$WORK/linux.files"
(cd "$WORK/windows/search" && ls -A) >"$WORK/windows.files"
cmp "$WORK/linux.files" "$WORK/windows.files" || fail "the search directories hold different files"
cmp "$game" "$WORK/game.copy" || fail "the savegame was changed"
lap "bkw-search.exe matches the Linux build (${#SEARCHES[@]} files, one replaced)"
