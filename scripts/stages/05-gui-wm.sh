#!/usr/bin/env bash
# Window manager stage: runs the window tests (ctest -L gui) again on a virtual X server (Xvfb)
# with the openbox window manager, so that activation, focus and window frames are a real
# desktop's and not the offscreen platform's. Then drives the real bkw0001 there with the X
# server's test input (xdotool), as a player's keys and clicks: About, opened through its menu
# item, keeps the activation when the main window is clicked and closes by Escape; the window
# manager offers no maximize for About or the main window; the main window carries the program
# icon. Then drives it through every dialog (drive_the_window): the frame offers neither maximize
# nor resize, a maximize request leaves its size alone (its picture goes to window-pictures/ in
# the build tree), after each dialog the window is active and the keyboard reaches it, and the
# nation field completes a typed name after each way its list closes; the files it saves are
# bkw-search's. Needs ROOT and the build tree of bkw.sh test (build/, or
# BKW_BUILD_DIR).
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="window manager stage"

# The visible window of process PID whose name matches the regular expression, or nothing.
window_of() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
is_gone() { [ -z "$(window_of "$1" "$2")" ]; }

# drive_the_program WORKDIR: bkw0001 as a player meets it under the window manager.
drive_the_program() {
    local work=$1 program main about allowed functions sizes
    say "bkw0001 under openbox: About, its frame, the program icon"
    mkdir -p "$work/run"
    (cd "$work/run" && QT_QPA_PLATFORM=xcb exec "$BUILD/src/app/bkw0001") >"$work/bkw0001.log" 2>&1 &
    program=$!
    until_true 30 window_of "$program" '^Brackwell Generator \(CM 00/01 version\)$' >/dev/null ||
        fail "the main window of bkw0001 did not appear: $(cat "$work/bkw0001.log")"
    main=$(window_of "$program" '^Brackwell Generator \(CM 00/01 version\)$')
    xdotool windowactivate --sync "$main"
    until_true 10 is_active "$main" || fail "the main window could not be activated"

    allowed=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
    [[ $allowed != *MAXIMIZE* ]] || fail "openbox offers to maximize the main window: $allowed"
    # Every size of the icon file, where openbox's own stand-in is one 48 x 48 image.
    sizes=$(xprop -len 1000000 -id "$main" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    [ "$sizes" = "Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) Icon (256 x 256) " ] ||
        fail "the main window's icon is not the program icon: $sizes"

    # Alt selects the menu bar's first item, "File"; Right moves to "About"; Return runs it.
    xdotool key alt
    sleep 0.3
    xdotool key Right Return
    until_true 10 window_of "$program" '^About$' >/dev/null || fail "About did not open from its menu item"
    about=$(window_of "$program" '^About$')
    until_true 10 is_active "$about" || fail "About is not the active window when it opens"

    allowed=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
    [[ $allowed != *MAXIMIZE* ]] || fail "openbox offers to maximize About: $allowed"
    # What About asks of the window manager (Motif hints: flags, functions, ...): moving only,
    # no minimize (8), maximize (16) or close (32).
    functions=$(xprop -id "$about" _MOTIF_WM_HINTS | sed -n 's/.* = 0x[0-9a-f]*, \(0x[0-9a-f]*\),.*/\1/p')
    [ -n "$functions" ] || fail "About has no Motif hints: $(xprop -id "$about" _MOTIF_WM_HINTS)"
    [ $((functions & 0x38)) -eq 0 ] ||
        fail "About asks for border buttons: $(xprop -id "$about" _MOTIF_WM_HINTS)"

    # A click on the main window beside About: the activation stays with About.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove --sync $((X + 10)) $((Y + HEIGHT - 30)) click 1
    sleep 0.5
    until_true 5 is_active "$about" ||
        fail "a click on the main window took the activation from the open About window"
    xdotool key Escape
    until_true 10 is_gone "$program" '^About$' || fail "Escape did not close About"
    kill -0 "$program" 2>/dev/null || fail "bkw0001 ended with About"
    kill "$program"
    wait "$program" 2>/dev/null || true
}

[ -f "$BUILD/CTestTestfile.cmake" ] || fail "$BUILD holds no test tree: build it first (bkw.sh test)"
need_packages "${BKW_WM_PACKAGES[@]}"

say "window tests on Xvfb under openbox"
make_work_dir wm
start_xvfb
start_window_manager
# One test at a time: they share the one display and its focus.
QT_QPA_PLATFORM=xcb ctest --test-dir "$BUILD" -L gui --output-on-failure
drive_the_program "$WORK"

say "bkw0001 under openbox: the frame, and the keyboard after every dialog"
mkdir -p "$WORK/drive/search"
"$BUILD/tools/bkw-makesave" --seed 8 --nations 60 --staff 6000 --players 4200 \
    --output "$WORK/drive/game.sav"
drive_the_window "$WORK/drive" no/name BKW "$BUILD/window-pictures" "$DRIVE_NATION" \
    env QT_QPA_PLATFORM=xcb "$BUILD/src/app/bkw0001"
(cd "$WORK/drive" && "$BUILD/src/cli/bkw-search" game.sav --eu --ability 100 --role defender \
    --name cli >/dev/null) || fail "bkw-search failed for the same criteria"
cmp "$WORK/drive/search/cli.pls" "$WORK/drive/search/smoke.pls" ||
    fail "bkw0001 wrote a smoke.pls that differs from bkw-search's"
same_as_drive_nation "$WORK/drive" "$BUILD/src/cli/bkw-search" game.sav
