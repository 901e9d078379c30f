#!/usr/bin/env bash
# Sets up a Debian 12 machine for BKW, builds it, and runs the program, the tests or the
# benchmarks, or makes the release in dist/, or checks once per release that a stranger makes it
# again:  scripts/bkw.sh run | test | bench | package | reproduce
set -euo pipefail
# An empty environment (env -i) exports no PATH, and the build tools' children need one.
printenv PATH >/dev/null || export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BKW_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

# configure DIR [CMAKE OPTION...]
configure() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBKW_BUILD_GUI=ON "$@" \
        >/dev/null
}

configure_and_build() {
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

# A working directory with a demo savegame and the search directory the program writes into.
make_demo() {
    local demo=$ROOT/demo
    mkdir -p "$demo/search"
    [ -f "$demo/demo.sav" ] ||
        "$BUILD/tools/bkw-makesave" --seed 2001 --nations 250 --staff 20000 --players 14000 \
            --output "$demo/demo.sav"
    echo "$demo"
}

# Builds only what it starts or offers: the window, bkw-search and the demo's generator.
cmd_run() {
    need_packages "${BKW_BUILD_PACKAGES[@]}"
    use_compiler_cache
    configure "$BUILD"
    cmake --build "$BUILD" -j "$JOBS" --target bkw0001 bkw-search bkw-makesave
    local demo
    demo=$(make_demo)
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "bkw0001 is a window program and needs a display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
        echo "The demo savegame is ready: $demo/demo.sav; try $BUILD/src/cli/bkw-search --help." >&2
        exit 1
    fi
    say "starting bkw0001 in $demo (File > Load SaveGame > demo.sav)"
    cd "$demo"
    exec "$BUILD/src/app/bkw0001"
}

cmd_test() {
    use_utf8_locale
    need_packages "${BKW_BUILD_PACKAGES[@]}" "${BKW_RELEASE_PACKAGES[@]}" "${BKW_CHECK_PACKAGES[@]}"
    use_compiler_cache
    configure_and_build "$BUILD" -DBKW_WERROR=ON
    say "unit and GUI tests"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
    for stage in "$ROOT"/scripts/stages/*.sh; do
        [ -f "$stage" ] || continue
        say "stage $(basename "$stage" .sh)"
        ROOT=$ROOT JOBS=$JOBS bash "$stage"
    done
}

cmd_bench() {
    need_packages "${BKW_BENCH_PACKAGES[@]}"
    # With the window program, for the window's figures.
    configure_and_build "$BUILD-bench" -DCMAKE_BUILD_TYPE=Release -DBKW_BUILD_BENCH=ON \
        -DBKW_BUILD_GUI=ON -DBKW_BUILD_TESTS=OFF
    BKW_BUILD_DIR=$BUILD-bench bash "$ROOT/bench/run.sh"
}

# The release in dist/: the Windows players' archive bkw-<version>-windows-x86_64.zip, the Debian
# package bkw_<version>_amd64.deb, the source archive bkw-<version>-source.tar.gz, the source
# package of the Qt that the Windows programs are linked with (qt6-base_*), and SHA256SUMS of them
# all, with the build-info record of this machine. From a git clone or from an unpacked source
# archive alike, into build trees of its own (build-release, build-release-win); the same sources,
# the same Qt and the same Debian packages give the same bytes. In an unpacked source archive it
# first compares this machine with the build-info record beside the archive's folder, the
# release's, and names the packages that differ.
cmd_package() {
    use_utf8_locale
    need_packages "${BKW_BUILD_PACKAGES[@]}" "${BKW_RELEASE_PACKAGES[@]}" "${BKW_CROSS_PACKAGES[@]}" \
        "${BKW_QT_WINDOWS_PACKAGES[@]}" "${BKW_ARCHIVE_PACKAGES[@]}"
    [ ! -f "$ROOT/$SOURCE_MANIFEST" ] || compare_build_machine "$ROOT/../$(build_info_name)"
    use_compiler_cache
    SOURCE_DATE_EPOCH=$(source_date_epoch)
    export ROOT JOBS SOURCE_DATE_EPOCH
    local build=$ROOT/build-release windows=$ROOT/build-release-win dist=$ROOT/dist
    # Warnings are errors, as in the test command, whose builds leave these objects in ccache.
    configure_and_build "$build" -DBKW_BUILD_TESTS=OFF -DBKW_WERROR=ON
    BKW_WIN_BUILD_DIR=$windows bash "$ROOT/scripts/windows-build.sh" bkw0001 bkw-search
    local zip deb source
    zip=$(BKW_WIN_BUILD_DIR=$windows bash "$ROOT/scripts/windows-package.sh" "$dist" | tail -n 1)
    deb=$(BKW_BUILD_DIR=$build bash "$ROOT/scripts/linux-package.sh" "$dist" | tail -n 1)
    source=$(bash "$ROOT/scripts/source-archive.sh" "$dist" | tail -n 1)
    release_sums "$dist" "$(cache_value "$windows" CMAKE_PREFIX_PATH)" "$zip" "$deb" "$source"
}

# Once per release, before publishing it: the release of dist/ (made again first) made once more
# as a stranger would, from its own files alone, with a Qt rebuilt from the release's Qt source
# into an empty cache folder (a blank in its name), later, in another folder, under umask 077,
# another time zone and language and an empty environment. Every file must come out with the
# same bytes. It builds Qt, so it is not part of the test command.
cmd_reproduce() {
    cmd_package
    local dist=$ROOT/dist work started=$SECONDS
    work=$(mktemp -d "${TMPDIR:-/tmp}/bkw-reproduce.XXXXXX")
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$work'" EXIT
    mkdir "$work/empty cache"
    say "reproduce: the release of $dist, made again with a Qt built into \"$work/empty cache\""
    local copy
    copy=$(package_elsewhere "$dist" "$work/a stranger" "$work/package.log" \
        BKW_CACHE_DIR="$work/empty cache" TZ=America/St_Johns LANG=fr_FR.UTF-8) ||
        fail "scripts/bkw.sh package as a stranger failed: $(tail -n 20 "$work/package.log")"
    grep -E '^== (Qt|this machine|no bkw_)|cold build' "$work/package.log" || true
    check_release_again "$dist" "$copy/dist" "$work/package.log"
    local exe=bkw0001.exe zip
    zip=$(basename "$(ls "$dist"/bkw-*-windows-x86_64.zip)")
    say "reproduce: $zip $(sha256sum <"$dist/$zip" | cut -c1-16)... and its $exe" \
        "$(unzip -p "$dist/$zip" $exe | sha256sum | cut -c1-16)... made again, the same bytes," \
        "with the Qt of key $(sed -n 's/^key \([0-9a-f]*\) .*/\1/p' "$work/empty cache"/qt6-*/bkw-build-info.txt) in" \
        "\"$work/empty cache\"; every file of SHA256SUMS OK ($((SECONDS - started)) s)"
}

case "${1:-}" in
run) cmd_run ;;
test) cmd_test ;;
bench) cmd_bench ;;
package) cmd_package ;;
reproduce) cmd_reproduce ;;
*)
    echo "usage: scripts/bkw.sh run | test | bench | package | reproduce" >&2
    exit 2
    ;;
esac
