#!/usr/bin/env bash
# Windows stage: cross-builds BKW for Windows into build-win (scripts/windows-build.sh: the static
# Qt, built once and cached, then bkw0001.exe, bkw-search.exe and the tests), runs the tests under
# Wine on a virtual X display in a throw-away prefix, checks that bkw-search.exe and the real
# bkw0001.exe write byte for byte the search files the Linux build writes, and makes the player's
# archive (scripts/windows-package.sh, into dist/) and checks it in a fresh prefix, unpacked into
# a Cyrillic user folder: the version, a run of the window program, About, fonts. Needs ROOT and
# JOBS, and the Linux build (build/, or BKW_BUILD_DIR) for bkw-makesave and bkw-search.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BKW_WIN_BUILD_DIR:-$ROOT/build-win}
LINUX_BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows stage"

# The Linux programs the comparison needs.
for program in "$LINUX_BUILD/tools/bkw-makesave" "$LINUX_BUILD/src/cli/bkw-search"; do
    [ -x "$program" ] || fail "$program is missing: build the Linux tree first (bkw.sh test)"
done

# Wine hands names and arguments to the programs as UTF-16 converted from this locale's UTF-8.
use_utf8_locale
# Where the builds go through ccache (bkw.sh test), paths below the source folder count relative
# to it (use_compiler_cache), so that the reproducibility check's second build, from a copy of
# the sources, compiles only what differs: a source or a generated file with other bytes.

started=$SECONDS
lap() { say "$1 ($((SECONDS - started)) s so far)"; }

need_packages "${BKW_WINDOWS_TEST_PACKAGES[@]}"
export ROOT JOBS BKW_WIN_BUILD_DIR=$BUILD
bash "$ROOT/scripts/windows-build.sh"
lap "cross build done"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bkw-windows.XXXXXX")
PREFIXES=()
XVFB=
cleanup() {
    for prefix in "${PREFIXES[@]}"; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    [ -z "$XVFB" ] || kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# The window tests and bkw0001.exe need a display: a virtual one, on the first free number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY=:$(head -n 1 "$WORK/display")
export DISPLAY
unset WAYLAND_DISPLAY

export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# new_prefix DIR [player]: a fresh Wine prefix, for the rest of the stage. Windows draws every
# window on one Wine desktop instead of each on its own X window. The tests' prefix is set up like
# a player's Windows: Wine's own fonts are where Windows keeps its fonts; Verdana (the main
# window's font), which Windows has and Wine has not, is DejaVu Sans, as on Linux, and so is
# Tahoma (the About window's) should Wine's own Tahoma be missing. A player's prefix is left as
# Wine makes it: without Verdana, and on Debian without Wine's own fonts such as Tahoma.
# boot [OPTION]: wineboot, once more when it fails: now and then Wine fails to start a program
# at all (no output, within milliseconds).
boot() {
    wineboot "$@" >/dev/null 2>&1 || { sleep 1 && wineboot "$@" >/dev/null 2>&1; }
}

new_prefix() {
    export WINEPREFIX=$1
    local kind=${2:-tests}
    PREFIXES+=("$WINEPREFIX")
    mkdir -p "$WINEPREFIX"
    boot -i || fail "wineboot could not set up $WINEPREFIX"
    cat >"$WORK/prefix.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"
EOF
    if [ "$kind" = tests ]; then
        cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        cat >>"$WORK/prefix.reg" <<'EOF'

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Verdana"="DejaVu Sans"
"Tahoma"="DejaVu Sans"
EOF
    fi
    wine regedit /S "$(winepath -w "$WORK/prefix.reg")" >/dev/null 2>&1 ||
        fail "regedit could not set up $WINEPREFIX"
    # The settings hold from the next start of the prefix; then one wineserver for the stage.
    wineserver -w
    wineserver -p
    # Wine's services and its desktop start now, with their output going nowhere: started by a
    # test, they would keep its output open and CTest would wait for them.
    boot || fail "wineboot could not start $WINEPREFIX"
}

new_prefix "$WORK/prefix"
lap "wine prefix ready (display $DISPLAY)"

say "Windows tests under Wine"
# A test that fails runs once more: under load Wine now and then fails to start a program at all
# (no output, within 10 ms). A test that fails twice fails the stage.
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --repeat until-pass:2
lap "Windows tests passed"

# bkw-search.exe against the Linux bkw-search: the same searches on the same generated savegame
# must give the same files.
say "bkw-search.exe writes the files the Linux build writes"
game=$WORK/game.sav
"$LINUX_BUILD/tools/bkw-makesave" --seed 8 --nations 60 --staff 6000 --players 4200 --output "$game"
cp "$game" "$WORK/game.copy"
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

for name in "${NAMES[@]}"; do
    cmp "$WORK/linux/search/$name.pls" "$WORK/windows/search/$name.pls" ||
        fail "search\\$name.pls differs between Windows and Linux"
done
(cd "$WORK/linux/search" && ls -A) >"$WORK/linux.files"
(cd "$WORK/windows/search" && ls -A) >"$WORK/windows.files"
cmp "$WORK/linux.files" "$WORK/windows.files" || fail "the search directories hold different files"
cmp "$game" "$WORK/game.copy" || fail "the savegame was changed"
lap "bkw-search.exe matches the Linux build (${#NAMES[@]} searches, one file replaced)"

# The real bkw0001.exe, driven by keys and clicks: load the savegame, tick "EU Nation",
# "Ability >=" (100) and "Defender", save the player search "smoke". The Linux build's file for
# the same criteria is the reference.
mkdir -p "$WORK/linux-smoke/search"
(cd "$WORK/linux-smoke" &&
    "$LINUX_BUILD/src/cli/bkw-search" ../game.sav --eu --ability 100 --role defender \
        --name smoke >/dev/null) || fail "Linux bkw-search failed for \"smoke\""
DRIVER=$BUILD/tests/windows/bkw_smoke_driver.exe

# smoke_run FOLDER: runs FOLDER/bkw0001.exe in FOLDER, which must hold a "search" folder.
smoke_run() {
    local folder=$1
    cp "$game" "$folder/game.sav"
    rm -f "$folder/search/smoke.pls"
    (cd "$folder" &&
        wine "$DRIVER" "$(winepath -w "$folder/bkw0001.exe")" "$(winepath -w "$folder/game.sav")" \
            smoke) || fail "the run of bkw0001.exe in $folder failed"
    cmp "$WORK/linux-smoke/search/smoke.pls" "$folder/search/smoke.pls" ||
        fail "bkw0001.exe wrote a search\\smoke.pls that differs from the Linux build's"
    cmp "$game" "$folder/game.sav" || fail "bkw0001.exe changed the savegame"
}

say "bkw0001.exe under Wine: load a savegame, save a player search"
mkdir -p "$WORK/smoke/search"
cp "$BUILD/src/app/bkw0001.exe" "$WORK/smoke/"
smoke_run "$WORK/smoke"
lap "bkw0001.exe wrote the Linux build's file"

# The player's archive, from the programs just tested, with the time of the last commit.
say "the player's archive"
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH
archive=$(bash "$ROOT/scripts/windows-package.sh" "$ROOT/dist" | tail -n 1)
[ -f "$archive" ] || fail "the archive was not made"

# Reproducible: the two programs built again from a copy of the sources in another folder, whose
# files have other times, give an archive of the same bytes.
copy=$WORK/sources
mkdir "$copy"
tar -C "$ROOT" --exclude='./build*' --exclude=./dist --exclude=./demo --exclude=./.git -cf - . |
    tar -C "$copy" --touch -xf -
BKW_WIN_QT=$(cache_value "$BUILD" CMAKE_PREFIX_PATH) ROOT=$copy \
    CCACHE_BASEDIR=$copy BKW_WIN_BUILD_DIR=$copy/build-win \
    bash "$copy/scripts/windows-build.sh" bkw0001 bkw-search >"$WORK/rebuild.log" 2>&1 ||
    fail "the second build failed: $(tail -n 20 "$WORK/rebuild.log")"
again=$(ROOT=$copy BKW_WIN_BUILD_DIR=$copy/build-win bash "$copy/scripts/windows-package.sh" \
    "$WORK/again" | tail -n 1)
cmp "$archive" "$again" || fail "a second build in another folder gave an archive of other bytes"
unzip -p "$archive" licenses/README.txt | grep -q "bkw-$version-source.tar.gz" ||
    fail "the archive's licenses/README.txt does not name the source archive bkw-$version-source.tar.gz"
lap "$(basename "$archive") is reproducible: a second build gave the same bytes"

# The archive, unpacked into the game's folder in a fresh prefix, as a player would, in a user
# folder outside the ANSI code page, as many of the game's players have.
WINEPREFIX=$WORK/prefix wineserver -k
new_prefix "$WORK/player-prefix" player
player_game="$WINEPREFIX/drive_c/users/Иван/Games/CM 00-01 Édition"
mkdir -p "$player_game/search"
unzip -q "$archive" -d "$player_game"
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
