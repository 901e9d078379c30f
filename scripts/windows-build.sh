#!/usr/bin/env bash
# Cross-builds BKW for 64-bit Windows with Debian's mingw-w64 into build-win (or
# BKW_WIN_BUILD_DIR): bkw0001.exe over the static Qt of scripts/windows-qt.sh (built once, then
# cached), bkw-search.exe and the tests, or only the targets named. Checks that every program
# imports only Windows' own DLLs. Needs ROOT and JOBS; BKW_WIN_QT names the Qt prefix when
# windows-qt.sh has already given it.
#
#   bash scripts/windows-build.sh [TARGET...]
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BKW_WIN_BUILD_DIR:-$ROOT/build-win}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="windows build"

need_packages "${BKW_CROSS_PACKAGES[@]}"
export ROOT JOBS
QT=${BKW_WIN_QT:-$(bash "$ROOT/scripts/windows-qt.sh" | tail -n 1)}
[ -f "$QT/lib/cmake/Qt6/Qt6Config.cmake" ] || fail "no Qt for Windows in \"$QT\""

# The Qt's headers under the name it was configured for, not that of the cache folder, in what
# the compiler writes (debug information): a Qt rebuilt elsewhere gives the same programs.
qt_prefix=$(sed -n 's/^configure -prefix \([^ ]*\) .*/\1/p' "$QT/bkw-build-info.txt" 2>/dev/null)
flags=()
# The flags reach the compiler through a shell: a cache folder with blanks is quoted for it.
printf -v qt_quoted '%q' "$QT"
[ -z "$qt_prefix" ] || flags=(-DCMAKE_CXX_FLAGS="-ffile-prefix-map=$qt_quoted=$qt_prefix")

# A tree configured with another Qt (another cache key) would find that one again through its
# cached Qt6_DIR and the like: it is configured afresh.
qt_config=$QT/lib/cmake/Qt6
fresh=()
[ ! -f "$BUILD/CMakeCache.txt" ] || [ "$(cache_value "$BUILD" Qt6_DIR)" = "$qt_config" ] ||
    fresh=(--fresh)
# QT_HOST_PATH: moc, rcc and uic come from the host's Qt of the same version.
cmake "${fresh[@]}" -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBKW_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DBKW_BUILD_GUI=ON \
    -DCMAKE_PREFIX_PATH="$QT" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${flags[@]}" >/dev/null
[ "$(cache_value "$BUILD" Qt6_DIR)" = "$qt_config" ] ||
    fail "$BUILD found Qt in \"$(cache_value "$BUILD" Qt6_DIR)\", not in \"$qt_config\""
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$BUILD" -j "$JOBS" "${targets[@]}"

# Linked statically, the programs may import only DLLs every Windows has: no compiler runtime,
# no Qt.
SYSTEM_DLLS='advapi32|authz|comctl32|comdlg32|d3d9|d3d11|dwmapi|dxgi|gdi32|imm32|kernel32|msvcrt'
SYSTEM_DLLS+='|netapi32|ole32|oleaut32|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm'
SYSTEM_DLLS+='|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]+'
checked=0
# The programs built here, not Wine's own in the tests' prefix.
while IFS= read -r -d '' exe; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
        grep -viE "^($SYSTEM_DLLS)(\.dll)?$" || true)
    [ -z "$foreign" ] ||
        fail "$(basename "$exe") imports DLLs that are not Windows' own: $(echo "$foreign" | tr '\n' ' ')"
    checked=$((checked + 1))
done < <(find "$BUILD" \( -path "$BUILD/googletest" -o -path "$BUILD/$BKW_WIN_TESTS_PREFIX" \) -prune \
    -o -name '*.exe' -print0)
# The window program, where it was asked for: by name, or by building everything.
if [ $# -eq 0 ] || [[ " $* " == *" bkw0001 "* ]]; then
    [ -x "$BUILD/src/app/bkw0001.exe" ] || fail "bkw0001.exe was not built"
fi
say "$checked Windows programs built in $BUILD, importing only Windows' own DLLs"
