#!/usr/bin/env bash
# Windows window stage: the players' archive of the Windows build (build-win, from the Windows
# tests stage; scripts/windows-package.sh), unpacked into the game's folder in a fresh Wine
# prefix, as a player would, in a user folder outside the ANSI code page, as many of the game's
# players have, each window on its own X window under openbox. There bkw-search.exe prints its
# version, the real bkw0001.exe, driven by keys and clicks from Windows' side and then through the
# X server (drive_the_window: the frame, the keyboard after every dialog, and the nation field's
# completion; the picture after a maximize request goes to window-pictures/ in build-win), writes
# the Linux build's search files,
# and About and the window's texts and icon are as they should be without Verdana and Tahoma.
# Needs ROOT, and the Linux build (build/, or BKW_BUILD_DIR) for bkw-makesave, bkw-search and the
# picture tool.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows window stage"
windows_stage
need_linux_programs
need_windows_build src/cli/bkw-search.exe src/app/bkw0001.exe \
    tests/windows/bkw_smoke_driver.exe tests/gui/tst_about.exe tests/gui/tst_mainform_layout.exe
need_packages "${BKW_WINDOWS_TEST_PACKAGES[@]}" "${BKW_WM_PACKAGES[@]}"

make_work_dir windows-window
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
archive=$(bash "$ROOT/scripts/windows-package.sh" "$WORK/dist" | tail -n 1)
[ -f "$archive" ] || fail "the archive was not made"
make_test_savegame
smoke_reference

start_xvfb
start_window_manager
new_wine_prefix "$WORK/player-prefix" player
player_game="$WINEPREFIX/drive_c/users/Иван/Games/CM 00-01 Édition"
mkdir -p "$player_game/search"
unzip -q "$archive" -d "$player_game"
grep -q "^   The number fields take their digits by position:" "$player_game/README.txt" ||
    fail "the players' README.txt lacks the number fields' text of docs/bkw0001.md"
lap "$(basename "$archive") unpacked in $player_game (display $DISPLAY)"

printed=$(cd "$player_game" && wine bkw-search.exe --version | tr -d '\r')
[ "$printed" = "bkw-search $version" ] ||
    fail "bkw-search.exe --version in $player_game printed \"$printed\", not \"bkw-search $version\""
smoke_run "$player_game"
rm "$player_game/search/smoke.pls"
drive_the_window "$player_game" 'no<name' 'Brackwell Generator (CM 00/01 version)' \
    "$BUILD/window-pictures" "$DRIVE_NATION" wine bkw0001.exe
cmp "$WORK/linux-smoke/search/smoke.pls" "$player_game/search/smoke.pls" ||
    fail "bkw0001.exe driven through the X server wrote a smoke.pls other than the Linux build's"
same_as_drive_nation "$player_game" "$LINUX_BUILD/src/cli/bkw-search" "$WORK/game.sav"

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
player_test tst_mainform_layout everyTextIsInASansFace windowHasTheProgramIcon
lap "$(basename "$archive") checked in $player_game: bkw-search.exe and About show $version, bkw0001.exe wrote the Linux build's file, the texts are in sans faces"
