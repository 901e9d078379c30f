#!/usr/bin/env bash
# Static checks stage: every source file is as clang-format writes it (.clang-format), and
# clang-tidy finds nothing in src/ (.clang-tidy, over the compile commands of the Linux build:
# build/, or BKW_BUILD_DIR), analysing only the sources whose result is not in the cache folder
# already. The Windows-only sources are left to the Windows build's warnings. Needs ROOT and
# JOBS.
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

# What clang-tidy finds in a source depends on the tool, its options, .clang-tidy, the source's
# compile command and the bytes of the source and of every header it reads: the key of each
# source's result (scripts/clang-tidy-keys.py). A key in the cache folder is a result that found
# nothing, so that source is not analysed again, in this clone or in another one.
TIDY_OPTIONS=(-quiet) # besides -p and -j
TIDY_CACHE=$(bkw_cache_dir)/clang-tidy
mkdir -p "$TIDY_CACHE"
tool=$BUILD/clang-tidy.tool
{
    clang-tidy --version
    dpkg-query -W -f='${binary:Package} ${Version}\n' 2>/dev/null |
        grep -E '^(clang-tidy|libclang-cpp|libllvm|libclang-common)' || true
    echo "run-clang-tidy ${TIDY_OPTIONS[*]}"
    cat .clang-tidy
} >"$tool"
declare -A key_of
while read -r key source; do
    key_of[$source]=$key
done < <(python3 "$ROOT/scripts/clang-tidy-keys.py" "$ROOT" "$BUILD" "$tool" "${analysed[@]}")
changed=()
for source in "${analysed[@]}"; do
    key=${key_of[$source]:-}
    if [ -n "$key" ] && [ -e "$TIDY_CACHE/$key" ]; then
        touch "$TIDY_CACHE/$key" # in use: kept (below)
    else
        changed+=("$source")
    fi
done
if [ ${#changed[@]} -gt 0 ]; then
    run-clang-tidy -p "$BUILD" -j "$JOBS" "${TIDY_OPTIONS[@]}" "${changed[@]/#/$ROOT/}" >"$BUILD/clang-tidy.log" 2>&1 || {
        sed 's/\x1b\[[0-9;]*m//g' "$BUILD/clang-tidy.log" | grep -E -A3 '(warning|error):' >&2
        fail "clang-tidy found problems (log: $BUILD/clang-tidy.log)"
    }
    for source in "${changed[@]}"; do
        [ -z "${key_of[$source]:-}" ] || : >"$TIDY_CACHE/${key_of[$source]}"
    done
fi
# Results no run has used for 90 days go.
find "$TIDY_CACHE" -type f -mtime +90 -delete
say "clang-tidy: nothing found in ${#analysed[@]} sources of src/ (${#changed[@]} analysed, the others as they were in a run that found nothing)"
