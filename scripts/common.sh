# shellcheck shell=bash
# Shared by the build and test scripts: sourced, not run.

# What each kind of build needs from Debian.
BKW_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
                    fonts-dejavu-core libgtest-dev ccache)
# The static checks: the format and clang-tidy.
BKW_CHECK_PACKAGES=(clang-format clang-tidy)
# The release: manual pages, the Debian package and its check, and diffoscope, which shows what
# differs between two releases.
BKW_RELEASE_PACKAGES=(pandoc dpkg-dev lintian git diffoscope-minimal)
# The packages whose files the release build reads: compilers, libraries and tools. The release's
# build-info record lists them, the essential packages and all they depend on, with their versions
# (scripts/build-info.pl).
BKW_RECORDED_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
                       ccache pandoc dpkg-dev git zip g++-mingw-w64-x86-64-posix
                       mingw-w64-x86-64-dev perl xz-utils)
BKW_BENCH_PACKAGES=("${BKW_BUILD_PACKAGES[@]}" libbenchmark-dev)
BKW_FUZZ_PACKAGES=(clang libclang-rt-14-dev cmake ninja-build)
BKW_WM_PACKAGES=(xvfb openbox xdotool x11-utils wmctrl)
# Windows: the cross compiler, the sources of Qt's host tools' version (with Debian's keyring,
# which checks their signature), Wine to run the tests, and the archive.
BKW_CROSS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest)
BKW_QT_WINDOWS_PACKAGES=(qt6-base-dev qt6-base-dev-tools cmake ninja-build perl dpkg-dev xz-utils
                         g++-mingw-w64-x86-64-posix debian-keyring gpgv)
BKW_WINDOWS_TEST_PACKAGES=(wine wine64 fonts-wine fonts-dejavu-core xvfb unzip)
BKW_ARCHIVE_PACKAGES=(zip unzip)
# The tests' Wine prefix, in the Windows build tree: made by the Windows tests stage and used by
# the later Windows stages.
BKW_WIN_TESTS_PREFIX=wine

say() { printf '== %s\n' "$*"; }

# The cache folder of the Windows Qt and of the compilers: BKW_CACHE_DIR, else bkw in the user's
# cache folder (XDG_CACHE_HOME, else ~/.cache; the home folder from the user database where HOME
# is not set, as in an empty environment).
bkw_cache_dir() {
    if [ -n "${BKW_CACHE_DIR:-}" ]; then
        echo "$BKW_CACHE_DIR"
    elif [ -n "${XDG_CACHE_HOME:-}" ]; then
        echo "$XDG_CACHE_HOME/bkw"
    else
        local home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
        [ -n "$home" ] || fail "no cache folder: set BKW_CACHE_DIR (or HOME)"
        echo "$home/.cache/bkw"
    fi
}

# The compilers' cache, beside the Windows Qt in the cache folder: a later run of the test command
# compiles again only what changed. Taken by the build trees configured from now on.
use_compiler_cache() {
    command -v ccache >/dev/null || return 0
    CCACHE_DIR=$(bkw_cache_dir)/ccache
    export CCACHE_DIR
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # Paths below the sources count relative to them, so that a clone in another folder finds
    # the objects of this one.
    export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
    # Qt Test puts the test's two folders on its compile line, where the base folder does not
    # reach; they serve only QFINDTESTDATA, which no test uses.
    export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
}

# cache_value BUILD NAME: the value of NAME in the CMake cache of the build tree BUILD.
cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The file in the top folder of a source archive that says what it was made from: its commit and
# that commit's time, then each file's mode and SHA-256 (scripts/source-archive.sh).
SOURCE_MANIFEST=source-manifest.txt

# The project's version, from project() in CMakeLists.txt: the one place that holds it.
project_version() {
    sed -n 's/^project(BKW VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

# manifest_field NAME: the value of the line "NAME value" of the source archive's manifest.
manifest_field() {
    sed -n "s/^$1 //p" "$ROOT/$SOURCE_MANIFEST"
}

# Whether ROOT is the top folder of a git work tree (not merely a folder inside another one's).
is_git_clone() {
    local top
    top=$(git -C "$ROOT" rev-parse --show-toplevel 2>/dev/null) || return 1
    [ "$(cd "$top" && pwd -P)" = "$(cd "$ROOT" && pwd -P)" ]
}

# The sources' time, for reproducible archives: SOURCE_DATE_EPOCH where it is set, else the commit
# time that an unpacked source archive records, else the time of the clone's last commit.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif [ -f "$ROOT/$SOURCE_MANIFEST" ]; then
        manifest_field time
    elif is_git_clone; then
        git -C "$ROOT" log -1 --format=%ct
    else
        fail "$ROOT is neither a git clone nor an unpacked source archive ($SOURCE_MANIFEST):" \
            "set SOURCE_DATE_EPOCH to the sources' time"
    fi
}

# build_info_name: the file name of the release's build-info record.
build_info_name() {
    echo "bkw_$(project_version)_amd64.buildinfo"
}

# release_sums DIST QT FILE...: completes the release in DIST, which holds FILE... (the zip, the
# .deb and the source archive): the source package of QT, the Qt that the Windows programs are
# linked with, which the LGPL asks for beside them, the build-info record of this machine, and
# SHA256SUMS of them all.
release_sums() {
    local dist=$1 qt=$2 file names=() info
    shift 2
    for file in "$@"; do
        names+=("$(basename "$file")")
    done
    for file in "$qt"/source/*; do
        [ -f "$file" ] || fail "$qt holds no source package"
        cp -f "$file" "$dist/"
        names+=("$(basename "$file")")
    done
    info=$(build_info_name)
    perl "$ROOT/scripts/build-info.pl" write "$(project_version)" "${BKW_RECORDED_PACKAGES[@]}" \
        >"$dist/$info.partial" || fail "could not write the build-info record $info"
    mv -f "$dist/$info.partial" "$dist/$info"
    names+=("$info")
    (cd "$dist" && sha256sum "${names[@]}" >SHA256SUMS)
    say "$dist: ${names[*]} SHA256SUMS"
}

# compare_build_machine RECORD: says whether this machine has the packages of the build-info
# record RECORD (a release's), naming each that differs. A difference is no error: it says why
# a release made here may differ from that one.
compare_build_machine() {
    local record=$1 differences status=0
    if [ ! -f "$record" ]; then
        say "no $(basename "$record") beside the unpacked source archive: this machine is not" \
            "compared with the release's build machine"
        return 0
    fi
    differences=$(perl "$ROOT/scripts/build-info.pl" compare "$record" \
        "${BKW_RECORDED_PACKAGES[@]}" 2>&1) || status=$?
    case $status in
    0) say "this machine has the Debian packages that $(basename "$record") records" ;;
    1)
        say "this machine differs from the release's build machine ($(basename "$record")) in" \
            "$(echo "$differences" | wc -l) Debian packages; bytes that differ from the release's" \
            "may come from them:"
        echo "$differences" | sed 's/^/   /'
        ;;
    *) fail "$record: $differences" ;;
    esac
}

# package_elsewhere DIST FOLDER LOG [NAME=VALUE...]: the release in DIST made again as the
# README tells a stranger to: its files copied into FOLDER, the source archive unpacked there
# with fresh file times, and "scripts/bkw.sh package" run in the unpacked folder with the Qt
# source from FOLDER, under umask 077, in an environment of nothing but NAME=VALUE... (the cache
# folder, another time zone and language). Its output goes to LOG. Prints the unpacked folder.
package_elsewhere() {
    local dist=$1 folder=$2 log=$3 archive
    shift 3
    archive=$(find "$dist" -maxdepth 1 -name 'bkw-*-source.tar.gz' -printf '%f\n' | head -n 1)
    [ -n "$archive" ] || fail "$dist holds no source archive"
    mkdir -p "$folder"
    (cd "$dist" && sed 's/^[0-9a-f]*  //' SHA256SUMS | xargs cp -t "$folder" SHA256SUMS) ||
        fail "cannot copy the release of $dist into $folder"
    tar -C "$folder" --touch -xzf "$folder/$archive"
    local copy=$folder/${archive%-source.tar.gz}
    (cd "$copy" && env -i "$@" BKW_QT_SOURCE_DIR=.. \
        bash -c 'umask 077 && exec bash scripts/bkw.sh package') >"$log" 2>&1 || return 1
    echo "$copy"
}

# check_release_again DIST AGAIN LOG: every file of DIST's SHA256SUMS has the same bytes in AGAIN,
# the release made again (LOG: the output of the package run that made it).
check_release_again() {
    (cd "$2" && sha256sum --check --quiet "$1/SHA256SUMS") >"$2.check" 2>&1 ||
        fail "the release made again from its source archive differs: $(tr '\n' ' ' <"$2.check")" \
            "$(grep -E '^source archive:|^ {3}' "$3" | tr '\n' ' ')"
}

# fail MESSAGE...: the message on stderr, after the name the script set in BKW_WHO, then exit 1.
fail() {
    printf '%s: %s\n' "${BKW_WHO:-$(basename "$0")}" "$*" >&2
    exit 1
}

# The tests' locale, whatever the caller's environment holds (an empty one holds none): Wine maps
# Windows' UTF-16 file names to Linux names in the locale's character set, and in the C locale it
# cannot map a name outside ASCII. C.UTF-8 is part of every Debian system.
use_utf8_locale() {
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset LANGUAGE
}

# Installs the Debian packages that are not installed yet (with sudo when not root). Waits for a
# package lock that another install holds instead of failing at once.
need_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    local apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# until_true SECONDS CONDITION...: runs CONDITION every tenth of a second until it holds; false
# when SECONDS pass first.
until_true() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# lap MESSAGE: the message with the script's time so far.
lap() { say "$1 ($SECONDS s so far)"; }

## A stage's temporary folder, its X display, window manager and Wine prefix

# make_work_dir NAME: a temporary folder for the rest of the script, in WORK. At exit the
# wineserver of the prefix use_wine_prefix took, the window manager and the X server end, and
# the folder goes.
make_work_dir() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/bkw-$1.XXXXXX")
    # What the programs run here keep for the user stays in it: Qt's settings (its open dialog's
    # columns), and the folders a new Wine prefix makes for its menus and file types.
    export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
    BKW_WINE_PREFIX='' BKW_WM='' BKW_XVFB=''
    trap end_of_script EXIT
}

end_of_script() {
    [ -z "$BKW_WINE_PREFIX" ] || WINEPREFIX=$BKW_WINE_PREFIX wineserver -k 2>/dev/null || true
    stop_process "$BKW_WM"
    stop_process "$BKW_XVFB"
    rm -rf "$WORK"
}

# stop_process PID: ends a process the script started in the background, if any: TERM, then
# KILL when it is still running 5 s later.
stop_process() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    until_true 5 has_ended "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

has_ended() { ! kill -0 "$1" 2>/dev/null; }

# start_xvfb: a virtual X display on the first free number, 1280 x 1024, for the rest of the
# script (make_work_dir first): DISPLAY names it.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    BKW_XVFB=$!
    until_true 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    DISPLAY=:$(head -n 1 "$WORK/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
}

# start_window_manager: openbox on DISPLAY, for the rest of the script.
start_window_manager() {
    # Its own log goes to its cache folder, which is the script's too.
    XDG_CACHE_HOME=$WORK/cache openbox --startup "touch $WORK/openbox.ready" >"$WORK/openbox.log" 2>&1 &
    BKW_WM=$!
    until_true 10 window_manager_settled || true
    [ -e "$WORK/openbox.ready" ] || { cat "$WORK/openbox.log" >&2; fail "openbox did not start"; }
}

window_manager_settled() { [ -e "$WORK/openbox.ready" ] || ! kill -0 "$BKW_WM" 2>/dev/null; }

# Wine for the Windows programs: 64-bit, quiet, and without offering to install Mono or Gecko.
use_wine() {
    export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# Registry values of the prefixes, KEY|NAME|DATA each. Windows draws every window on one Wine
# desktop instead of each on its own X window.
BKW_WINE_DESKTOP=('HKEY_CURRENT_USER\Software\Wine\Explorer|Desktop|Default'
                  'HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops|Default|1024x768')
# The tests' prefix is set up like a player's Windows: Verdana (the main window's font), which
# Windows has and Wine has not, is DejaVu Sans, as on Linux, and so is Tahoma (the About
# window's) should Wine's own Tahoma be missing.
BKW_WINE_TEST_FONTS=('HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements|Verdana|DejaVu Sans'
                     'HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements|Tahoma|DejaVu Sans')

# new_wine_prefix DIR [player]: a fresh Wine prefix in DIR, in place of what DIR held, started
# for the rest of the script. The tests' prefix has the one desktop, Wine's own fonts where
# Windows keeps its fonts and the font replacements above. A player's prefix is left as Wine makes
# it: each window on its own X window under the window manager, without Verdana, and on Debian
# without Wine's own fonts such as Tahoma.
new_wine_prefix() {
    local dir=$1 kind=${2:-tests}
    if [ -d "$dir" ]; then
        WINEPREFIX=$dir wineserver -k 2>/dev/null || true
        rm -rf "$dir"
    fi
    mkdir -p "$dir"
    use_wine_prefix "$dir"
    wine_boot -i || fail "wineboot could not set up $dir"
    if [ "$kind" = tests ]; then
        set_wine_registry "${BKW_WINE_DESKTOP[@]}"
        cp /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/"
        set_wine_registry "${BKW_WINE_TEST_FONTS[@]}"
    fi
    # The settings hold from the next start of the prefix. The server writes the registry when
    # it is told to end, at once, rather than 3 s after its last program ends (wineserver -w).
    wineserver -k || true
    start_wine_prefix "$dir"
}

# start_wine_prefix DIR: the prefix in DIR, which new_wine_prefix made, for the rest of the
# script, with one wineserver. Wine's services and its desktop start now, with their output
# going nowhere: started by a test, they would keep its output open and CTest would wait for
# them, as would a pipe from a program under Wine.
start_wine_prefix() {
    [ -f "$1/system.reg" ] || fail "$1 is no Wine prefix"
    use_wine_prefix "$1"
    wineserver -p
    wine_boot || fail "wineboot could not start $1"
}

# use_wine_prefix DIR: WINEPREFIX for the rest of the script; its wineserver ends at exit.
use_wine_prefix() {
    export WINEPREFIX=$1
    BKW_WINE_PREFIX=$1
}

# wine_boot [OPTION]: wineboot, once more when it fails: now and then Wine fails to start a
# program at all (no output, within milliseconds).
wine_boot() {
    wineboot "$@" >/dev/null 2>&1 || { sleep 1 && wineboot "$@" >/dev/null 2>&1; }
}

# set_wine_registry KEY|NAME|DATA...: those string values in the registry of WINEPREFIX.
set_wine_registry() {
    local entry key name data
    for entry in "$@"; do
        IFS='|' read -r key name data <<<"$entry"
        wine reg add "$key" /v "$name" /d "$data" /f >/dev/null 2>&1 ||
            fail "could not set $key\\$name in $WINEPREFIX"
    done
}

## The Windows stages, scripts/stages/3?-windows-*.sh

# windows_stage: what every Windows stage starts from. BUILD is the Windows build tree that the
# tests stage makes (build-win, or BKW_WIN_BUILD_DIR), TESTS_PREFIX the tests' Wine prefix in it,
# LINUX_BUILD the Linux build tree (build/, or BKW_BUILD_DIR). Wine hands names and arguments to
# the programs as UTF-16 converted from the locale's UTF-8.
windows_stage() {
    BUILD=${BKW_WIN_BUILD_DIR:-$ROOT/build-win}
    export BKW_WIN_BUILD_DIR=$BUILD
    LINUX_BUILD=${BKW_BUILD_DIR:-$ROOT/build}
    TESTS_PREFIX=$BUILD/$BKW_WIN_TESTS_PREFIX
    use_utf8_locale
    use_wine
}

# need_windows_build FILE...: those files below BUILD, which the Windows tests stage makes.
need_windows_build() {
    local file
    for file in "$@"; do
        [ -e "$BUILD/$file" ] ||
            fail "$BUILD/$file is missing: run the Windows tests stage first (scripts/stages/30-windows-tests.sh)"
    done
}

# need_linux_programs: the Linux bkw-makesave and bkw-search, which the comparisons need.
need_linux_programs() {
    local program
    for program in "$LINUX_BUILD/tools/bkw-makesave" "$LINUX_BUILD/src/cli/bkw-search"; do
        [ -x "$program" ] || fail "$program is missing: build the Linux tree first (bkw.sh test)"
    done
}

# make_test_savegame: WORK/game.sav, the generated savegame the Windows programs search, and
# WORK/game.copy to show that it stays as it was.
make_test_savegame() {
    "$LINUX_BUILD/tools/bkw-makesave" --seed 8 --nations 60 --staff 6000 --players 4200 \
        --output "$WORK/game.sav"
    cp "$WORK/game.sav" "$WORK/game.copy"
}

# The real bkw0001.exe, driven by keys and clicks (bkw_smoke_driver.exe): load the savegame,
# tick "EU Nation", "Ability >=" (100) and "Defender", save the player search "smoke".
# smoke_reference: the Linux build's file for the same criteria, the reference.
smoke_reference() {
    mkdir -p "$WORK/linux-smoke/search"
    (cd "$WORK/linux-smoke" &&
        "$LINUX_BUILD/src/cli/bkw-search" ../game.sav --eu --ability 100 --role defender \
            --name smoke >/dev/null) || fail "Linux bkw-search failed for \"smoke\""
}

# smoke_run FOLDER: runs FOLDER/bkw0001.exe in FOLDER, which must hold a "search" folder.
smoke_run() {
    local folder=$1
    cp "$WORK/game.sav" "$folder/game.sav"
    rm -f "$folder/search/smoke.pls"
    (cd "$folder" &&
        wine "$BUILD/tests/windows/bkw_smoke_driver.exe" "$(winepath -w "$folder/bkw0001.exe")" \
            "$(winepath -w "$folder/game.sav")" smoke) || fail "the run of bkw0001.exe in $folder failed"
    cmp "$WORK/linux-smoke/search/smoke.pls" "$folder/search/smoke.pls" ||
        fail "bkw0001.exe wrote a search\\smoke.pls that differs from the Linux build's"
    cmp "$WORK/game.sav" "$folder/game.sav" || fail "bkw0001.exe changed the savegame"
}

# The nation that drive_the_window completes from its first letters in the nation field, in the
# savegame of bkw-makesave --seed 8 --nations 60: the first nation whose name begins "Fen", and
# not the second nation of the list.
DRIVE_NATION=Fenistan

# same_as_drive_nation FOLDER BKW_SEARCH SAVEGAME: the files the window saved in FOLDER/search
# with the nation drive_the_window completed hold what bkw-search writes for that nation.
same_as_drive_nation() {
    local folder=$1 search=$2 savegame=$3 file
    (cd "$folder" && "$search" "$savegame" --nation "$DRIVE_NATION" --name cli-nation --force \
        >/dev/null) || fail "bkw-search failed for --nation $DRIVE_NATION"
    for file in nation1 nation2 nation3; do
        cmp "$folder/search/cli-nation.pls" "$folder/search/$file.pls" ||
            fail "the window wrote a $file.pls that is not bkw-search's for --nation $DRIVE_NATION"
    done
}

# drive_the_window FOLDER REFUSED_NAME TASKBAR_NAME PICTURES NATION PROGRAM...: the window program,
# started in FOLDER (game.sav and a search folder), driven through the X server and its window
# manager (tests/gui/drive-the-window.sh): its frame, the keyboard after every dialog, and the
# nation field's completion of NATION after each way its list closes. It writes
# FOLDER/search/smoke.pls and nation1-3.pls, and the picture of the screen after a maximize
# request into PICTURES. Takes the picture tool from the Linux build (LINUX_BUILD, else BUILD).
drive_the_window() {
    BKW_WINDOW_SHOT=${LINUX_BUILD:-$BUILD}/tests/gui/bkw_window_shot \
        bash "$ROOT/tests/gui/drive-the-window.sh" "$@" ||
        fail "the window program driven in $1 did not do what a player expects"
}
