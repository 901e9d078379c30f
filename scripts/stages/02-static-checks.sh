#!/usr/bin/env bash
# Static checks stage: every source file is as clang-format writes it (.clang-format), and
# clang-tidy finds nothing in src/ (.clang-tidy, over the compile commands of the Linux build:
# build/, or BKW_BUILD_DIR). The Windows-only sources are left to the Windows build's warnings.
# Needs ROOT and JOBS.
set -euo pipefail

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BKW_BUILD_DIR:-$ROOT/build}

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"
BKW_WHO="static checks stage"

[ -f "$BUILD/compile_commands.json" ] || fail "$BUILD has no compile_commands.json: build it first"
need_packages "${BKW_CHECK_PACKAGES[@]}"
cd "$ROOT"

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#sources[@]} -gt 0 ] || fail "no sources found (not a git checkout?)"
clang-format --dry-run --Werror "${sources[@]}" 2>"$BUILD/clang-format.log" || {
    grep -E '^[^ ].*: (error|warning):' "$BUILD/clang-format.log" | cut -d: -f1 | sort -u >&2
    fail "these files are not as clang-format writes them: run cmake --build build --target format"
}
say "${#sources[@]} files formatted as .clang-format says"

# The Windows-only sources need the Windows headers, which the Linux build's commands lack.
mapfile -t analysed < <(printf '%s\n' "${sources[@]}" | grep '^src/.*\.cpp$' | grep -v '_win32\.cpp$')
run-clang-tidy -p "$BUILD" -j "$JOBS" -quiet "${analysed[@]/#/$ROOT/}" >"$BUILD/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$BUILD/clang-tidy.log" | grep -E -A3 '(warning|error):' >&2
    fail "clang-tidy found problems (log: $BUILD/clang-tidy.log)"
}
say "clang-tidy: nothing found in ${#analysed[@]} sources of src/"
