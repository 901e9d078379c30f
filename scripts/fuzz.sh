#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, makes their seed corpus and runs them:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is load, limit, searchfile, or all (every target at once, up to JOBS in parallel). The
# corpus grows in build-fuzz/corpus/TARGET and is kept between runs; a finding is written to
# build-fuzz/findings/TARGET/ and the script fails. BKW_FUZZ_BUILD_DIR overrides build-fuzz.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(realpath -m "${BKW_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}")
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
TARGETS=(load limit searchfile)

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

build() {
    need_packages "${BKW_FUZZ_PACKAGES[@]}"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DBKW_BUILD_FUZZ=ON -DBKW_BUILD_TESTS=OFF \
        -DBKW_BUILD_GUI=OFF >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target bkw-makesave bkw-search \
        "${TARGETS[@]/#/bkw-fuzz-}" >/dev/null
}

# Valid savegames of a few small sizes, each broken kind, and the kept regression inputs.
make_load_seeds() {
    local dir=$1
    local makesave=$BUILD/tools/bkw-makesave
    local small=(--seed 3 --nations 4 --staff 8 --players 6)
    seed() { "$makesave" --output "$dir/$1" "${@:2}"; }

    seed valid-empty --seed 1 --nations 0 --staff 0 --players 0
    seed valid-1 --seed 2 --nations 1 --staff 1 --players 1
    seed valid-8 "${small[@]}"
    seed valid-40 --seed 4 --nations 12 --staff 40 --players 28
    seed valid-120 --seed 5 --nations 20 --staff 120 --players 80
    seed valid-no-players --seed 6 --nations 3 --staff 10 --players 0

    local size
    size=$(stat -c %s "$dir/valid-8")
    seed compressed "${small[@]}" --format-word 0
    seed shorter-than-format-word "${small[@]}" --truncate 3
    seed ends-inside-directory "${small[@]}" --truncate 4304
    seed truncated-players "${small[@]}" --truncate $((size - 35))
    seed negative-staff-size "${small[@]}" --staff-size -110
    seed negative-nation-offset "${small[@]}" --nation-offset -8
    seed players-past-end "${small[@]}" --player-offset 1000000
    seed player-size-past-end "${small[@]}" --player-size 100000
    seed partial-nation-record "${small[@]}" --nation-size 1000

    local input
    for input in "$ROOT"/tests/fault/regressions/*; do
        [ "$(basename "$input")" = outcomes.txt ] || cp "$input" "$dir/regression-$(basename "$input")"
    done
}

make_limit_seeds() {
    local dir=$1 i=0 text
    for text in "" "50" " 50" "5 0" "+7" "-0" "  -12" "2147483647" "2147483648" "-2147483648" \
        "-2147483649" "00000000000000000042" "+" " " "1a" "99999999999"; do
        printf '%s' "$text" >"$dir/limit-$i"
        i=$((i + 1))
    done
}

# Search files as bkw-search writes them: both kinds, many entries and few, one added to; one
# without entries, cut from another around a count of 0; and each damaged kind.
make_searchfile_seeds() {
    local dir=$1 work
    work=$(mktemp -d "${TMPDIR:-/tmp}/bkw-fuzz-seeds.XXXXXX")
    mkdir "$work/search"
    "$BUILD/tools/bkw-makesave" --seed 7 --nations 6 --staff 60 --players 40 \
        --output "$work/game.sav"
    write() { (cd "$work" && "$BUILD/src/cli/bkw-search" game.sav --force "$@" >/dev/null); }
    write --name player-search
    write --name shortlist --shortlist
    write --name few --shortlist --age-below 20
    write --name added --shortlist --age-below 20
    write --name added --shortlist --free-transfer --append
    cp "$work"/search/*.pls "$dir/"
    rm -rf "$work"

    local file=$dir/shortlist.pls size
    size=$(stat -c %s "$file")
    { head -c 367 "$file" && printf '\0\0\0\0' && tail -c 186 "$file"; } >"$dir/no-entries.pls"
    head -c 556 "$file" >"$dir/damaged-short"
    head -c $((size - 1)) "$file" >"$dir/damaged-last-byte-missing"
    { cat "$file" && printf '\0'; } >"$dir/damaged-trailing-byte"
    { printf '\x9e\x4a\x02\x00\x01\x07' && tail -c +7 "$file"; } >"$dir/damaged-type-byte"
    { printf '\x9e\x4a\x03' && tail -c +4 "$file"; } >"$dir/damaged-signature"
    { head -c 367 "$file" && printf '\xff\x00\x00\x00' && tail -c +372 "$file"; } \
        >"$dir/damaged-count"
}

# Runs one target for `seconds`; prints its final statistics, or the end of its log on a finding.
run_target() {
    local target=$1 seconds=$2
    shift 2
    local seeds=$BUILD/seeds/$target corpus=$BUILD/corpus/$target findings=$BUILD/findings/$target
    local log=$BUILD/logs/$target.log
    rm -rf "$seeds"
    mkdir -p "$seeds" "$corpus" "$findings" "$(dirname "$log")"
    "make_${target}_seeds" "$seeds"

    local max_len=65536
    [ "$target" = limit ] && max_len=64
    # The load and search-file targets write a file per input: keep them in memory.
    local tmp=${TMPDIR:-/tmp}
    [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm

    say "fuzzing $target for ${seconds}s (log: $log)"
    if TMPDIR=$tmp "$BUILD/fuzz/bkw-fuzz-$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=$max_len -print_final_stats=1 \
        -artifact_prefix="$findings/" "$@" "$corpus" "$seeds" >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" |
            sed "s/^/$target: /"
        echo "$target: corpus $(find "$corpus" -type f | wc -l) inputs"
    else
        tail -n 60 "$log"
        echo "$target: FINDING, input kept in $findings/" >&2
        return 1
    fi
}

main() {
    if [ $# -lt 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
        echo "usage: scripts/fuzz.sh load|limit|searchfile|all SECONDS [libFuzzer options...]" >&2
        exit 2
    fi
    local target=$1 seconds=$2
    shift 2
    local targets=("$target")
    [ "$target" = all ] && targets=("${TARGETS[@]}")
    for t in "${targets[@]}"; do
        [[ " ${TARGETS[*]} " == *" $t "* ]] || {
            echo "unknown target $t (one of: ${TARGETS[*]} all)" >&2
            exit 2
        }
    done
    build

    local pids=() failed=0 pid
    for t in "${targets[@]}"; do
        run_target "$t" "$seconds" "$@" &
        pids+=($!)
        if [ ${#pids[@]} -ge "$JOBS" ]; then
            wait "${pids[0]}" || failed=1
            pids=("${pids[@]:1}")
        fi
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    return $failed
}

main "$@"
