#!/usr/bin/env bash
# Windows release stage: makes the players' archive from the Windows build (build-win, from the
# Windows tests stage; scripts/windows-package.sh) into dist/, with the time of the last commit,
# and checks that it is reproducible: the two programs built again from a copy of the sources in
# another folder, whose files have other times, give an archive of the same bytes. Needs ROOT and
# JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows release stage"
windows_stage
need_windows_build CMakeCache.txt src/cli/bkw-search.exe src/app/bkw0001.exe
# Where the builds go through ccache (bkw.sh test), paths below the source folder count relative
# to it (use_compiler_cache), so that the second build, from a copy of the sources, compiles only
# what differs: a source or a generated file with other bytes.

say "the player's archive"
version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
SOURCE_DATE_EPOCH=$(source_date_epoch)
export ROOT JOBS SOURCE_DATE_EPOCH
archive=$(bash "$ROOT/scripts/windows-package.sh" "$ROOT/dist" | tail -n 1)
[ -f "$archive" ] || fail "the archive was not made"

make_work_dir windows-release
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
