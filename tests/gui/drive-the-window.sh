#!/usr/bin/env bash
# Drives the window program from outside through the X server, with the keys and clicks of the
# X server's test input (xdotool), as a player's: what the window manager offers for the main
# window's frame (neither maximize nor resize, in its allowed actions and in the Motif hints),
# that a maximize request and a resize request leave its size alone, and that after every dialog
# the main window is active again without a click and the keyboard reaches it. The dialogs: the
# open dialog cancelled and its message, the open dialog choosing game.sav, About, the message
# after a save, the overwrite question, "None found" and the error box of a name the system
# refuses. Tab must move the focus, which a picture of the window shows; before the load, when
# nothing in the window takes the focus, Alt and Down must open its File menu. Then the nation
# field: after a nation is chosen from its open list, after the list is closed by Escape and
# after it is closed by a click elsewhere, the first three letters of NATION typed over the
# field complete its name, and the list opened again opens at it (Enter there keeps it).
#
#   drive-the-window.sh FOLDER REFUSED_NAME TASKBAR_NAME PICTURES NATION PROGRAM [ARGUMENT...]
#
# PROGRAM runs in FOLDER, which holds game.sav and a "search" folder; it saves
# search/smoke.pls there with "EU Nation", "Ability >=" (100) and "Defender", and
# search/nation1.pls, nation2.pls and nation3.pls with "Check Nation" and NATION alone, once for
# each way the list closed. NATION is a nation of game.sav other than its second one, the first whose
# name begins with its first three letters. REFUSED_NAME is a file name the system refuses.
# TASKBAR_NAME is the main window's icon name, which taskbars that label windows by it show. The
# picture of the screen after the maximize request goes to PICTURES/after-maximize.png. Needs
# DISPLAY with a window manager, xdotool, xprop, wmctrl and bkw_window_shot (BKW_WINDOW_SHOT, or
# on PATH). Exits 0 when every step was seen to happen and the program ended with status 0 after
# its window was closed.
set -euo pipefail

[ $# -ge 6 ] || {
    echo "usage: drive-the-window.sh FOLDER REFUSED_NAME TASKBAR_NAME PICTURES NATION PROGRAM [ARGUMENT...]" >&2
    exit 2
}
folder=$1 refused_name=$2 taskbar_name=$3 pictures=$4 nation=$5
shift 5
SHOT=${BKW_WINDOW_SHOT:-bkw_window_shot}
MAIN_CAPTION='^Brackwell Generator \(CM 00/01 version\)$'
CLIENT_HEIGHT_BELOW_MENU=335
mkdir -p "$pictures"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bkw-drive.XXXXXX")
program=
# Where no login session gave one (root, say), a runtime folder of the run's own, so that Qt
# does not say each time that it takes one in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

fail() {
    echo "drive-the-window: $*" >&2
    exit 1
}
step() { echo "$*"; }

end() {
    if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap end EXIT

# wait_until SECONDS WHAT CONDITION...: runs CONDITION every tenth of a second until it holds;
# fails naming WHAT when SECONDS pass first.
wait_until() {
    local tenths=$(($1 * 10)) what=$2
    shift 2
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# The visible window whose name matches the regular expression, or nothing.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
has_no_window() { [ -z "$(window_named "$1")" ]; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
is_active_named() { is_active "$(window_named "$1")"; }
has_ended() { ! kill -0 "$program" 2>/dev/null; }

# settled_picture WINDOW FILE: the window's picture once two taken a moment apart agree.
settled_picture() {
    "$SHOT" "$1" "$2"
    for _ in $(seq 20); do
        sleep 0.2
        "$SHOT" "$1" "$scratch/again.png"
        if cmp -s "$2" "$scratch/again.png"; then
            return 0
        fi
        mv "$scratch/again.png" "$2"
    done
    fail "window $1 keeps changing what it shows"
}

root_window() { xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p'; }

# keys_change_window WINDOW KEY...: whether pressing the keys, one after the other, changes what
# the window shows.
keys_change_window() {
    local window=$1 key
    shift
    settled_picture "$window" "$scratch/before.png"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.3
    done
    settled_picture "$window" "$scratch/after.png"
    ! cmp -s "$scratch/before.png" "$scratch/after.png"
}

# back_in_the_window AFTER [loaded]: the main window is active again by itself after the dialog,
# and the keyboard reaches it: Tab moves the focus once the filter area is shown; before, Alt and
# Down open the File menu, which the picture of the screen shows.
back_in_the_window() {
    local after=$1 loaded=${2:-}
    wait_until 10 "the main window to be active again after $after" is_active "$main"
    if [ -n "$loaded" ]; then
        keys_change_window "$main" Tab || fail "after $after, Tab did not move the focus"
        step "after $after: the main window is active, and Tab moves the focus"
    else
        keys_change_window "$(root_window)" alt Down ||
            fail "after $after, Alt and Down did not open the File menu"
        xdotool key Escape Escape
        step "after $after: the main window is active, and Alt and Down open its File menu"
    fi
}

# answer CAPTION WHAT: the dialog of that caption, once it is active, answered with Return (OK).
answer() {
    wait_until 30 "$2" has_window "^$1\$"
    wait_until 10 "$2 to be the active window" is_active_named "^$1\$"
    xdotool key Return
    wait_until 10 "$2 to close" has_no_window "^$1\$"
    step "answered $2"
}

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
is_gone() { ! is_viewable "$1"; }
another_window_is_active() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null) && [ "$active" != "$main" ] && is_viewable "$active"
}

# File > Load SaveGame from the keyboard: Alt selects the menu bar, Down opens "File" on its
# first item, Return runs it. Waits for the open dialog to be the active window: dialog is its
# window.
open_the_load_dialog() {
    xdotool key alt
    sleep 0.3
    xdotool key Down Return
    wait_until 30 "the open dialog to be the active window" another_window_is_active
    dialog=$(xdotool getactivewindow)
}

# click X Y: a left click at that point of the main window's client area below the menu bar,
# apart from the next by more than a double click's time.
click() {
    xdotool mousemove --window "$main" --sync "$1" $((menu_height + $2)) click 1
    sleep 0.6
}

type_file_name() {
    click 140 275
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
}
save() { click 207 300; } # Save As Player Search

motif_field() { xprop -id "$main" _MOTIF_WM_HINTS | sed -n "s/.* = \\(.*\\)/\\1/p" | cut -d, -f"$1"; }

# The frame: no maximize or resize among the window manager's allowed actions, no maximize in the
# Motif hints, and a maximize and a resize request leave the size alone; and the icon name.
check_the_frame() {
    local allowed flags functions decorations size icon_name
    allowed=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
    [[ $allowed != *MAXIMIZE* && $allowed != *RESIZE* ]] ||
        fail "the window manager offers to maximize or resize the main window: $allowed"
    flags=$(motif_field 1) functions=$(motif_field 2) decorations=$(motif_field 3)
    [ -n "$flags" ] || fail "the main window has no Motif hints"
    # Functions (flag 1): all (1) or maximize (16); decorations (flag 2): all (1) or maximize (64).
    [ $((flags & 1)) -eq 0 ] || [ $((functions & 0x11)) -eq 0 ] ||
        fail "the Motif hints offer to maximize: functions $functions"
    [ $((flags & 2)) -eq 0 ] || [ $((decorations & 0x41)) -eq 0 ] ||
        fail "the Motif hints ask for a maximize button: decorations $decorations"
    size=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
    wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
    sleep 1
    "$SHOT" "$(root_window)" "$pictures/after-maximize.png"
    [[ $(xprop -id "$main" _NET_WM_STATE) != *MAXIMIZED* ]] ||
        fail "a maximize request maximized the main window"
    [ "$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')" = "$size" ] ||
        fail "a maximize request made the main window $(xdotool getwindowgeometry "$main")"
    wmctrl -i -r "$main" -e 0,-1,-1,800,500
    sleep 1
    [ "$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')" = "$size" ] ||
        fail "a resize request made the main window $(xdotool getwindowgeometry "$main")"
    step "frame: neither maximize nor resize offered; maximize and resize requests leave it $size"
    # As taskbars read it: _NET_WM_ICON_NAME, else WM_ICON_NAME.
    icon_name=$(xprop -id "$main" _NET_WM_ICON_NAME WM_ICON_NAME | sed -n 's/.* = "\(.*\)"$/\1/p' |
        head -n 1)
    [ "$icon_name" = "$taskbar_name" ] ||
        fail "the main window's icon name is \"$icon_name\", not \"$taskbar_name\""
    step "icon name, for taskbars: \"$icon_name\""
}

(cd "$folder" && exec "$@") >"$scratch/program.log" 2>&1 &
program=$!
wait_until 60 "the main window" has_window "$MAIN_CAPTION"
main=$(window_named "$MAIN_CAPTION")
menu_height=$(($(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x//p') -
    CLIENT_HEIGHT_BELOW_MENU))
if [ "$menu_height" -lt 10 ] || [ "$menu_height" -gt 40 ]; then
    fail "the main window is $(xdotool getwindowgeometry "$main")"
fi
xdotool windowactivate --sync "$main" # the player's first click into the window
wait_until 10 "the main window to be active" is_active "$main"
check_the_frame

open_the_load_dialog
xdotool key Escape
wait_until 10 "the open dialog to close" is_gone "$dialog"
answer BKW "the message after the cancelled open dialog"
back_in_the_window "the cancelled open dialog and its message"

open_the_load_dialog
xdotool type --delay 20 game.sav
xdotool key Return
wait_until 30 "the open dialog to close" is_gone "$dialog"
back_in_the_window "the open dialog" loaded

# type_over_the_nation_field: the first letters of the nation typed over the field's text, which
# complete its name; then the list opened (Alt+Down) and Enter, which keep the entry the field
# names.
type_over_the_nation_field() {
    xdotool key ctrl+a
    xdotool type --delay 50 "${nation:0:3}"
    sleep 0.3
    xdotool key alt+Down
    sleep 0.5
    xdotool key Return
    sleep 0.3
}
# Right after the load, with the keys of a player's report: Tab (above) to "Check Nation",
# Space, Tab into the nation field, an entry chosen from the open list, the nation typed over it.
xdotool key space Tab
xdotool key alt+Down Down Return
sleep 0.3
type_over_the_nation_field
type_file_name nation1
save
answer BKW "the message after saving the nation chosen after a choice from the list"
click 45 25 # Check Nation off

xdotool key alt
sleep 0.3
xdotool key Right Return
wait_until 30 "About" has_window '^About$'
wait_until 10 "About to be the active window" is_active_named '^About$'
xdotool key Escape
wait_until 10 "About to close" has_no_window '^About$'
back_in_the_window "About" loaded

click 45 75   # EU Nation
click 430 100 # Ability >= (100)
click 45 220  # Defender
type_file_name smoke
save
answer BKW "the message after saving"
back_in_the_window "the message after saving" loaded
save
answer Confirm "the overwrite question"
answer BKW "the message after saving again"
back_in_the_window "the overwrite question and the message after it" loaded

click 430 25 # age above
click 515 25 # its field
xdotool key ctrl+a
xdotool type 99
save
answer BKW "the message that none was found"
back_in_the_window "the message that none was found" loaded
click 430 25 # age above off

type_file_name "$refused_name"
save
answer BKW "the error box of a name the system refuses"
back_in_the_window "the error box" loaded

click 430 100 # Ability >= off
click 45 220  # Defender off
click 45 25   # Check Nation, which switches EU Nation off
click 200 25  # the nation field
xdotool key alt+Down
sleep 0.5
xdotool key Escape # the list closed by Escape
sleep 0.3
type_over_the_nation_field
type_file_name nation2
save
answer BKW "the message after saving the nation chosen after Escape"
click 200 25
xdotool key alt+Down
sleep 0.5
click 565 200 # a click elsewhere, beside the open list
type_over_the_nation_field
type_file_name nation3
save
answer BKW "the message after saving the nation chosen after a click elsewhere"
step "the nation field completed \"${nation:0:3}\" after a choice from its list, after Escape and after a click elsewhere"

wmctrl -i -c "$main"
wait_until 30 "the program to end after its window was closed" has_ended
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$scratch/program.log")"
step "closed"
