#!/usr/bin/env bash
# Windows parity stage: bkw-search.exe and the real bkw0001.exe of the Windows build (build-win,
# from the Windows tests stage) write, under Wine, byte for byte the search files the Linux build
# writes for the same searches on the same generated savegame, and leave it unchanged;
# bkw-search.exe prints the Linux build's nation table, ends quietly in a closed pipe, adds to a
# shortlist as it does and shows the file as it does. Needs ROOT, and the Linux build (build/, or
# BKW_BUILD_DIR) for bkw-makesave and bkw-search.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows parity stage"
windows_stage
need_linux_programs
need_windows_build src/cli/bkw-search.exe src/app/bkw0001.exe \
    tests/windows/bkw_smoke_driver.exe "$BKW_WIN_TESTS_PREFIX/system.reg"
need_packages "${BKW_WINDOWS_TEST_PACKAGES[@]}"

# bkw0001.exe needs a display.
make_work_dir windows-parity
start_xvfb
start_wine_prefix "$TESTS_PREFIX"

say "bkw-search.exe writes the files the Linux build writes"
make_test_savegame
mkdir -p "$WORK/linux/search" "$WORK/windows/search"

# run_both NAME OPTION...: the same search by both programs; what they print must be the same.
NAMES=()
run_both() {
    local name=$1
    shift
    NAMES+=("$name")
    (cd "$WORK/linux" &&
        "$LINUX_BUILD/src/cli/bkw-search" ../game.sav "$@" --name "$name" >"$WORK/linux.out") ||
        fail "Linux bkw-search failed for \"$name\""
    (cd "$WORK/windows" &&
        wine "$BUILD/src/cli/bkw-search.exe" ../game.sav "$@" --name "$name" |
            tr -d '\r' >"$WORK/windows.out") ||
        fail "bkw-search.exe failed for \"$name\""
    cmp "$WORK/linux.out" "$WORK/windows.out" ||
        fail "bkw-search.exe printed $(cat "$WORK/windows.out") for \"$name\", Linux $(cat "$WORK/linux.out")"
}

run_both "young talents" --age-below 21 --potential 150
run_both "eu defenders" --eu --role defender --ability 100 --shortlist
run_both "free agents" --nation 3 --second-nation --free-transfer
run_both "everyone" --age-above 10
# Typed text arrives as typed: fullwidth digits are no number (so the ability limit is its
# default, 1, not 200), and a fullwidth slash is a letter of the name.
run_both "fullwidth digits" --ability $'\uFF12\uFF10\uFF10' --age-below 21
run_both $'a\uFF0Fb' --age-above 30
# The same name again, replacing the first file.
run_both "young talents" --age-above 30 --role goalkeeper --shortlist --force

# The nation table, byte for byte, and a search by the name of a nation in it.
(cd "$WORK/linux" && "$LINUX_BUILD/src/cli/bkw-search" ../game.sav --nations >"$WORK/linux.out") ||
    fail "Linux bkw-search --nations failed"
(cd "$WORK/windows" && wine "$BUILD/src/cli/bkw-search.exe" ../game.sav --nations |
    tr -d '\r' >"$WORK/windows.out") || fail "bkw-search.exe --nations failed"
cmp "$WORK/linux.out" "$WORK/windows.out" || fail "bkw-search.exe --nations differs from Linux"
nation=$(LC_ALL=C awk -F '\t' '$2 ~ /^[A-Za-z ]+$/ { print $2; exit }' "$WORK/linux.out")
[ -n "$nation" ] || fail "no nation of the generated savegame has a plain name"
run_both "by name" --nation "$nation" --second-nation

# A listing into a pipe whose reader leaves after one line: that line, and no message.
(cd "$WORK/windows" && wine "$BUILD/src/cli/bkw-search.exe" ../game.sav --list 2>"$WORK/pipe.err" |
    head -n 1 >"$WORK/pipe.out") || true
[ "$(wc -l <"$WORK/pipe.out")" -eq 1 ] && [ ! -s "$WORK/pipe.err" ] ||
    fail "bkw-search.exe --list | head -1 printed $(cat "$WORK/pipe.out" "$WORK/pipe.err")"

# A shortlist over two searches, the second added to the first; then shown by both programs,
# with the savegame, without it, and with another savegame that has none of its players.
run_both "scouts" --nation "$nation" --age-below 23 --shortlist
run_both "scouts" --free-transfer --role goalkeeper --shortlist --append --force
"$LINUX_BUILD/tools/bkw-makesave" --seed 9 --nations 60 --staff 600 --output "$WORK/other.sav"
# show_both STATUS [SAVEGAME]: --show of each program's own file; the same lines and STATUS.
show_both() {
    local expected=$1 linux=0 windows=0
    shift
    (cd "$WORK/linux" &&
        "$LINUX_BUILD/src/cli/bkw-search" --show search/scouts.pls "$@" >"$WORK/linux.out") ||
        linux=$?
    (cd "$WORK/windows" && wine "$BUILD/src/cli/bkw-search.exe" --show 'search\scouts.pls' "$@" \
        >"$WORK/windows.raw") || windows=$?
    tr -d '\r' <"$WORK/windows.raw" >"$WORK/windows.out"
    [ "$linux $windows" = "$expected $expected" ] ||
        fail "--show $* exited with $linux on Linux and $windows on Windows, not $expected"
    cmp "$WORK/linux.out" "$WORK/windows.out" || fail "bkw-search.exe --show $* differs from Linux"
}
show_both 0 ../game.sav
show_both 0
show_both 6 ../other.sav

for name in "${NAMES[@]}"; do
    cmp "$WORK/linux/search/$name.pls" "$WORK/windows/search/$name.pls" ||
        fail "search\\$name.pls differs between Windows and Linux"
done
(cd "$WORK/linux/search" && ls -A) >"$WORK/linux.files"
(cd "$WORK/windows/search" && ls -A) >"$WORK/windows.files"
cmp "$WORK/linux.files" "$WORK/windows.files" || fail "the search directories hold different files"
cmp "$WORK/game.sav" "$WORK/game.copy" || fail "the savegame was changed"
lap "bkw-search.exe matches the Linux build (${#NAMES[@]} searches; replaced, added to, shown)"

say "bkw0001.exe under Wine: load a savegame, save a player search"
smoke_reference
mkdir -p "$WORK/smoke/search"
cp "$BUILD/src/app/bkw0001.exe" "$WORK/smoke/"
smoke_run "$WORK/smoke"
lap "bkw0001.exe wrote the Linux build's file"
