#!/usr/bin/env bash
# Windows window stage: the players' archive of the Windows build (build-win, from the Windows
# tests stage; scripts/windows-package.sh), unpacked into the game's folder in a fresh Wine
# prefix, as a player would, in a user folder outside the ANSI code page, as many of the game's
# players have. There bkw-search.exe prints its version, the real bkw0001.exe, driven by keys and
# clicks, writes the Linux build's search file, and About and the window's texts and icon are as
# they should be without Verdana and Tahoma. Needs ROOT, and the Linux build (build/, or
# BKW_BUILD_DIR) for bkw-makesave and bkw-search.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows window stage"
windows_stage
need_linux_programs
need_windows_build src/cli/bkw-search.exe src/app/bkw0001.exe \
    tests/windows/bkw_smoke_driver.exe tests/gui/tst_about.exe tests/gui/tst_mainform.exe
need_packages "${BKW_WINDOWS_TEST_PACKAGES[@]}"

make_work_dir windows-window
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
archive=$(bash "$ROOT/scripts/windows-package.sh" "$WORK/dist" | tail -n 1)
[ -f "$archive" ] || fail "the archive was not made"
make_test_savegame
smoke_reference

start_xvfb
new_wine_prefix "$WORK/player-prefix" player
player_game="$WINEPREFIX/drive_c/users/Иван/Games/CM 00-01 Édition"
mkdir -p "$player_game/search"
unzip -q "$archive" -d "$player_game"
lap "$(basename "$archive") unpacked in $player_game (display $DISPLAY)"

printed=$(cd "$player_game" && wine bkw-search.exe --version | tr -d '\r')
[ "$printed" = "bkw-search $version" ] ||
    fail "bkw-search.exe --version in $player_game printed \"$printed\", not \"bkw-search $version\""
smoke_run "$player_game"

# player_test PROGRAM FUNCTIONS...: those test functions of a window test, run beside the
# programs in the player's game folder.
player_test() {
    local program=$1
    shift
    cp "$BUILD/tests/gui/$program.exe" "$player_game/"
    (cd "$player_game" && wine "$program.exe" "$@" -o "$program.txt,txt" >/dev/null 2>&1) || {
        tr -d '\r' <"$player_game/$program.txt" >&2
        fail "$program.exe $* failed in $player_game"
    }
    rm -f "$player_game/$program.exe" "$player_game/$program.txt"
}
# The About window's version read from that folder; its frame; the window's texts in sans faces
# and its icon, in a prefix without Verdana and Tahoma.
player_test tst_about showingTwiceRebuildsTheVersionLabel windowIsFixedWithoutBorderButtons
player_test tst_mainform everyTextIsInASansFace windowHasTheProgramIcon
lap "$(basename "$archive") checked in $player_game: bkw-search.exe and About show $version, bkw0001.exe wrote the Linux build's file, the texts are in sans faces"
