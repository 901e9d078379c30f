#!/usr/bin/env bash
# Runs the benchmarks on generated savegames and prints each target against its measurement.
#   BKW_BUILD_DIR=<build dir> [BKW_BENCH_BEFORE=<older build dir>] bash bench/run.sh [bkw-bench options]
# The build directory must be a Release build with -DBKW_BUILD_BENCH=ON (scripts/bkw.sh bench
# makes one); with the window program (-DBKW_BUILD_GUI=ON) the window's figures are measured
# too. The savegames are cached in $BKW_BUILD_DIR/bench-data and made only when missing.
# BKW_BENCH_BEFORE names a build of older code made the same way: its programs are measured in
# the same run, taking turns with this build's where the measurement takes turns, and the report
# adds a table of both.
# This is a report, not a test: it exits 0 whether the targets hold or not.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BKW_BUILD_DIR:?set BKW_BUILD_DIR to a build directory configured with -DBKW_BUILD_BENCH=ON}
BUILD=$(cd "$BUILD" && pwd)
DATA=$BUILD/bench-data
RESULTS=$BUILD/bench-results.json
REPORT=$BUILD/bench-report.md
REPETITIONS=${BKW_BENCH_REPETITIONS:-5}
BEFORE=${BKW_BENCH_BEFORE:+$(cd "$BKW_BENCH_BEFORE" && pwd)}

# The large savegame and the same shape at 4x and 16x the staff and players:
# label, seed, nations, staff, players.
SAVEGAMES=(
    "1x 6 250 150000 100000"
    "4x 6 250 600000 400000"
    "16x 6 250 2400000 1600000"
)

# shellcheck source=scripts/common.sh
source "$ROOT/scripts/common.sh"

# Makes the savegames that are missing. The manifest records the options they were made with;
# when the options change, the old files are made again.
make_savegames() {
    mkdir -p "$DATA"
    local manifest=$DATA/savegames.txt
    if [ -f "$manifest" ] && [ "$(cat "$manifest")" != "$(printf '%s\n' "${SAVEGAMES[@]}")" ]; then
        rm -f "$DATA"/savegame-*.sav
    fi
    printf '%s\n' "${SAVEGAMES[@]}" >"$manifest"
    local label seed nations staff players file
    for entry in "${SAVEGAMES[@]}"; do
        read -r label seed nations staff players <<<"$entry"
        file=$DATA/savegame-$label.sav
        [ -f "$file" ] && continue
        say "making $file ($staff staff, $players players)"
        "$BUILD/tools/bkw-makesave" --output "$file.part" --seed "$seed" --nations "$nations" \
            --staff "$staff" --players "$players"
        mv "$file.part" "$file"
    done
}

# Installs a Debian package when the command it provides is missing. GNU time ("time") reports
# the peak resident set size; python3 reads the results.
need_command() {
    command -v "$1" >/dev/null || need_packages "$2"
}

# Prints the peak resident set size in KiB of one bkw-search run on the savegame of the size
# given, in a fresh directory with a search/ folder, or nothing when it did not run through.
peak_kib() {
    local size=$1 work
    shift
    work=$(mktemp -d)
    mkdir "$work/search"
    if (cd "$work" && /usr/bin/time -f '%M' -o "$work/peak" "$BUILD/src/cli/bkw-search" \
        "$DATA/savegame-$size.sav" "$@" >/dev/null); then
        tail -n 1 "$work/peak"
    fi
    rm -rf "$work"
}

# The runs of each whole-process figure: three times as many when the machine is busy (a load
# average above a quarter of its CPUs), as other work spreads the times of single runs.
turns() {
    local runs=$1 load
    read -r load _ </proc/loadavg
    if awk -v load="$load" -v cpus="$(nproc)" 'BEGIN { exit !(load > cpus / 4) }'; then
        runs=$((runs * 3))
    fi
    echo "$runs"
}

need_command python3 python3
make_savegames

# Runs a bkw-bench binary on the savegames, writing its results to the file given.
run_bench() {
    local bench=$1 out=$2
    shift 2
    "$bench" --data="$DATA" --benchmark_repetitions="$REPETITIONS" \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$out" --benchmark_out_format=json "$@"
}

say "bkw-bench ($REPETITIONS repetitions of each benchmark)"
run_bench "$BUILD/bench/bkw-bench" "$RESULTS" "$@"
before_args=()
if [ -n "$BEFORE" ]; then
    say "bkw-bench of the older build in $BEFORE"
    run_bench "$BEFORE/bench/bkw-bench" "$BUILD/bench-results-before.json" "$@"
    before_args=(--before "$BUILD/bench-results-before.json")
fi

# The search the whole-process comparison runs: a typical one, written as a file.
TYPICAL_SEARCH=(--age-below 21 --potential 150 --force)

peak_args=()
process_args=()
if [ -x "$BUILD/src/cli/bkw-search" ]; then
    need_command /usr/bin/time time
    say "peak memory of bkw-search on savegame-1x.sav and savegame-16x.sav"
    list_kib=$(peak_kib 1x --list)
    write_kib=$(peak_kib 1x --name peak --force)
    typical_kib=$(peak_kib 1x "${TYPICAL_SEARCH[@]}")
    typical16_kib=$(peak_kib 16x "${TYPICAL_SEARCH[@]}")
    [ -n "$list_kib" ] && peak_args+=(--peak "bkw-search --list (every player), 1x=$list_kib")
    [ -n "$write_kib" ] && peak_args+=(--peak "bkw-search writing search/peak.pls (every player), 1x=$write_kib")
    # A typical search keeps a few thousand matches at 1x: within 8 MiB of the tables, and
    # within 16 at 16x. The two above build or print every player, megabytes of output: within
    # 16 at 1x.
    [ -n "$typical_kib" ] && peak_args+=(--peak "bkw-search ${TYPICAL_SEARCH[*]}, 1x=$typical_kib:8:1x")
    [ -n "$typical16_kib" ] && peak_args+=(--peak "bkw-search ${TYPICAL_SEARCH[*]}, 16x=$typical16_kib:16:16x")
    if [ -x "$BUILD/bench/bkw-same-work-floor" ]; then
        process_runs=${BKW_PROCESS_RUNS:-$(turns 15)}
        say "bkw-search against its same-work floor, whole processes, $process_runs runs each"
        older_search=()
        [ -n "$BEFORE" ] && older_search=(--before "$BEFORE/src/cli/bkw-search")
        python3 "$ROOT/bench/process.py" "$BUILD/src/cli/bkw-search" \
            "$BUILD/bench/bkw-same-work-floor" --savegame "1x=$DATA/savegame-1x.sav" \
            --savegame "16x=$DATA/savegame-16x.sav" --runs "$process_runs" \
            --json "$BUILD/bench-process.json" "${older_search[@]}" -- "${TYPICAL_SEARCH[@]}"
        process_args=(--process "$BUILD/bench-process.json")
    else
        say "no same-work floor in $BUILD/bench (not a Linux build): whole process not measured"
    fi
else
    say "no $BUILD/src/cli/bkw-search: peak memory and whole-process time not measured"
fi

window_args=()
if [ -x "$BUILD/bench/bkw-window-bench" ] && [ -x "$BUILD/bench/bkw-window-floor" ]; then
    window_runs=${BKW_WINDOW_RUNS:-$(turns 15)}
    say "the window program against an empty window and a read of the savegame, offscreen, $window_runs runs each"
    older_window=()
    [ -n "$BEFORE" ] && older_window=(--before "$BEFORE/bench/bkw-window-bench")
    python3 "$ROOT/bench/window.py" "$BUILD/bench/bkw-window-bench" "$BUILD/bench/bkw-window-floor" \
        --savegame "1x=$DATA/savegame-1x.sav" --savegame "16x=$DATA/savegame-16x.sav" \
        --runs "$window_runs" --json "$BUILD/bench-window.json" "${older_window[@]}"
    window_args=(--window "$BUILD/bench-window.json")
else
    say "no window bench in $BUILD/bench (a build without the window program): window not measured"
fi

say "targets"
python3 "$ROOT/bench/report.py" "$RESULTS" --markdown "$REPORT" "${peak_args[@]}" \
    "${process_args[@]}" "${window_args[@]}" "${before_args[@]}"
echo "(results: $RESULTS; the table as Markdown: $REPORT)"
