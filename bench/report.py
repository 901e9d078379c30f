#!/usr/bin/env python3
"""Reads bkw-bench's JSON output and prints each performance target against its measurement.

    report.py RESULTS.json [--peak "LABEL=KiB[:MiB[:SIZE]]"]... [--process PROCESS.json]
              [--window WINDOW.json] [--before BEFORE.json] [--markdown FILE]

A peak's target is the tables of the SIZE savegame (1x when not given) plus MiB (16 when not
given). With --before (bkw-bench's output
for an older build, run on the same machine in the same run) a second table sets each time and
ratio of the older build beside this one's; PROCESS.json and WINDOW.json then carry the older
programs' figures as well (bench/process.py --before, bench/window.py --before).

With PROCESS.json or WINDOW.json a second table sets each whole program beside its floor or
peer of the same run, at each savegame size measured: the typical search against the same-work
floor, `bkw-search --version` against /bin/true, the window's start against an empty Qt
window and its load against one read of the file.

Times are the medians of the repetitions (or the single run when there were none), in
wall-clock time. A ratio compares two benchmarks of the same run. The exit status is 0 whether
the targets hold or not; it is 2 when the results cannot be read.
"""

import argparse
import json
import os
import platform
import sys

MIB = 1024 * 1024
SIZES = ["1x", "4x", "16x"]
SEARCHES = ["AllOff", "Typical", "AllOn"]
REGIMES = ["WarmHeap", "FreshPages"]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_times(path):
    """Returns {benchmark name: (median wall-clock ns, counters)}."""
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    runs = {}
    for run in document["benchmarks"]:
        if run.get("error_occurred"):
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"]).removesuffix("/real_time")
        if name in runs and run.get("run_type") != "aggregate":
            continue
        runs[name] = (run["real_time"] * UNIT_NS[run.get("time_unit", "ns")], run)
    return document.get("context", {}), runs


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


class Report:
    def __init__(self, runs):
        self.runs = runs
        self.rows = []  # (what, target, measured, result)

    def time(self, name):
        run = self.runs.get(name)
        return run[0] if run else None

    def ratio(self, what, numerator, denominator, limit):
        top, bottom = self.time(numerator), self.time(denominator)
        if top is None or bottom is None:
            self.rows.append((what, f"<= {limit:g}x", "not measured", "-"))
            return
        value = top / bottom
        self.rows.append((what, f"<= {limit:g}x", f"{value:.2f}x ({format_time(top)} / "
                          f"{format_time(bottom)})", "PASS" if value <= limit else "MISS"))

    def info_ratio(self, what, numerator, denominator):
        top, bottom = self.time(numerator), self.time(denominator)
        if top is not None and bottom is not None:
            self.rows.append((what, "(context)", f"{top / bottom:.2f}x ({format_time(top)} / "
                              f"{format_time(bottom)})", ""))

    def info_time(self, what, name):
        value = self.time(name)
        if value is not None:
            self.rows.append((what, "(context)", format_time(value), ""))

    def counter(self, what, name, counter):
        run = self.runs.get(name)
        if run and counter in run[1]:
            self.rows.append((what, "(context)", f"{run[1][counter]:,.0f}", ""))

    def window(self, what, medians, limit, floor_text):
        value = medians["program"] / medians["floor"]
        self.rows.append((what, f"<= {limit:g}x",
                          f"{value:.2f}x ({format_time(medians['program'] * 1e9)} / "
                          f"{format_time(medians['floor'] * 1e9)} {floor_text})",
                          "PASS" if value <= limit else "MISS"))

    def process(self, summary, limit):
        options = " ".join(summary["options"])
        for label, figures in summary["savegames"].items():
            floor, search = figures["floor"], figures["bkw-search"]
            value = search["seconds"] / floor["seconds"]
            self.rows.append((f"bkw-search {options} / same-work floor, {label}, whole process",
                              f"<= {limit:g}x",
                              f"{value:.2f}x ({format_time(search['seconds'] * 1e9)} / "
                              f"{format_time(floor['seconds'] * 1e9)}, medians of "
                              f"{summary['runs']})", "PASS" if value <= limit else "MISS"))
            self.rows.append((f"CPU time, bkw-search / floor, {label}", "(context)",
                              f"{search['cpu_seconds'] / floor['cpu_seconds']:.2f}x "
                              f"({format_time(search['cpu_seconds'] * 1e9)} / "
                              f"{format_time(floor['cpu_seconds'] * 1e9)})", ""))
            self.rows.append((f"minor page faults, bkw-search / floor, {label}", "(context)",
                              f"{search['minor_faults']:,.0f} / {floor['minor_faults']:,.0f} "
                              f"({figures['file_bytes']:,} bytes written)", ""))
        version = summary.get("version")
        if version:
            program, true = version["bkw-search"]["seconds"], version["true"]["seconds"]
            self.rows.append(("bkw-search --version / /bin/true, whole process",
                              f"<= {VERSION_LIMIT:g}x",
                              f"{program / true:.2f}x ({format_time(program * 1e9)} / "
                              f"{format_time(true * 1e9)}, medians of {summary['runs']})",
                              "PASS" if program / true <= VERSION_LIMIT else "MISS"))
        loads = [", ".join(f"{value:.1f}" for value in summary[key])
                 for key in ("load_before", "load_after")]
        self.rows.append(("load average before / after the whole-process runs", "(context)",
                          " / ".join(loads), ""))

    def peak(self, label, kib, table_bytes, slack_mib):
        limit = table_bytes + slack_mib * MIB
        used = kib * 1024
        self.rows.append((f"peak memory, {label}",
                          f"<= tables + {slack_mib} MiB = {limit / MIB:.1f} MiB",
                          f"{used / MIB:.1f} MiB (tables {table_bytes / MIB:.1f} MiB "
                          f"+ {(used - table_bytes) / MIB:.1f} MiB)",
                          "PASS" if used <= limit else "MISS"))


# The load's target against one read of the same bytes, by where the memory comes from: a
# process's first load is on fresh pages, and there it must not cost more than the read.
LOAD_LIMITS = {"WarmHeap": 1.5, "FreshPages": 1.0}


# The whole bkw-search process against the least a program can do for the same file, and its
# start (--version) against a program that does nothing.
PROCESS_LIMIT = 1.25
VERSION_LIMIT = 1.10

# The window's targets: its start against an empty window program, its load against one read of
# the savegame.
WINDOW_START_LIMIT = 1.25
WINDOW_LOAD_LIMIT = 2.0


def window_rows(report, window):
    report.window("window start to first paint, offscreen / empty window program",
                  window["start"], WINDOW_START_LIMIT, "for the empty window")
    for label, medians in window.get("load", {}).items():
        report.window(f'window load to "Savegame Loaded.", {label}, offscreen / read of the file',
                      medians, WINDOW_LOAD_LIMIT, "for the read")
    if "input" in window:
        waits = window["input"]
        report.rows.append(("window: what the first input after the first paint waits for",
                            "(context)", f"{format_time(waits['program'] * 1e9)} (empty window "
                            f"{format_time(waits['floor'] * 1e9)})", ""))
    report.rows.append(("window figures", "(context)", f"medians of {window['runs']} runs each",
                        ""))


def build_report(runs, peaks, process, window=None):
    report = Report(runs)
    for regime in REGIMES:
        for size in SIZES:
            report.ratio(f"LoadSaveGame {regime} {size} / ReadFileBytes {regime} {size}",
                         f"LoadSaveGame/{regime}/{size}", f"ReadFileBytes/{regime}/{size}",
                         LOAD_LIMITS[regime])
    for size in SIZES:
        for name in ("LoadSaveGame", "ReadFileBytes"):
            report.counter(f"minor page faults per pass, {name} FreshPages {size}",
                           f"{name}/FreshPages/{size}", "minor_faults")
    if process:
        report.process(process, PROCESS_LIMIT)
    if window:
        window_rows(report, window)
    # Matching and growth, for context: a user sees the whole process, not these ratios.
    for size in SIZES:
        for search in SEARCHES:
            report.info_ratio(f"CollectMatches {search} {size} / ScanStaffAge {size}",
                              f"CollectMatches/{search}/{size}", f"ScanStaffAge/{size}")
    for regime in REGIMES:
        report.info_ratio(f"LoadSaveGame {regime} 16x / 1x", f"LoadSaveGame/{regime}/16x",
                          f"LoadSaveGame/{regime}/1x")
    for search in SEARCHES:
        report.info_ratio(f"CollectMatches {search} 16x / 1x", f"CollectMatches/{search}/16x",
                          f"CollectMatches/{search}/1x")
    for regime in REGIMES:
        report.info_ratio(f"ReadFileBytes {regime} 16x / 1x (baseline growth)",
                          f"ReadFileBytes/{regime}/16x", f"ReadFileBytes/{regime}/1x")
    report.info_ratio("ScanStaffAge 16x / 1x (baseline growth)", "ScanStaffAge/16x",
                      "ScanStaffAge/1x")
    for size in SIZES:
        report.info_ratio(f"ScanStaffAgeAndPlayer {size} / ScanStaffAge {size} (every line "
                          "against about every other)", f"ScanStaffAgeAndPlayer/{size}",
                          f"ScanStaffAge/{size}")
        for search in ("Typical", "AllOn"):
            report.info_ratio(f"CollectMatches {search} {size} / ScanStaffAgeAndPlayer {size}",
                              f"CollectMatches/{search}/{size}",
                              f"ScanStaffAgeAndPlayer/{size}")
    report.info_time("BuildSearchFile, 10,000 matches", "BuildSearchFile/10000")
    report.info_time("WriteSearchFile, 10,000 matches (with fsync)", "WriteSearchFile/10000")

    for label, kib, slack, size in peaks:
        load = runs.get(f"LoadSaveGame/WarmHeap/{size}")
        table_bytes = load[1].get("table_bytes") if load else None
        if table_bytes is None:
            report.rows.append((f"peak memory, {label}", f"<= tables + {slack} MiB",
                                f"{kib / 1024:.1f} MiB (table size unknown)", "-"))
        else:
            report.peak(label, kib, int(table_bytes), slack)
    return report.rows


def floor_rows(process, window):
    """Each whole program against its floor, as measured in the same run: (measure, BKW, floor,
    ratio) rows, at 1x and 16x where there are savegames of those sizes."""
    rows = []

    def add(what, program, floor_name, floor):
        rows.append((what, format_time(program * 1e9), f"{floor_name} {format_time(floor * 1e9)}",
                     f"{program / floor:.2f}x"))

    for label, figures in (process or {}).get("savegames", {}).items():
        add(f"bkw-search, typical search that writes, {label}", figures["bkw-search"]["seconds"],
            "same-work floor", figures["floor"]["seconds"])
    version = (process or {}).get("version")
    if version:
        add("bkw-search --version", version["bkw-search"]["seconds"], "/bin/true",
            version["true"]["seconds"])
    if window:
        add("window start to first paint", window["start"]["program"], "empty Qt window",
            window["start"]["floor"])
        for label, medians in window.get("load", {}).items():
            add(f"window load, {label}", medians["program"], "one read", medians["floor"])
    return rows


def older(summary, pairs):
    """The figures of the older build in a process.py or window.py summary, in the newer one's
    places, or None when it holds none."""
    if not summary:
        return None
    result = json.loads(json.dumps(summary))
    for newer_key, older_key, parts in pairs:
        for part in parts(result):
            if older_key not in part:
                return None
            part[newer_key] = part[older_key]
    return result


def older_process(process):
    return older(process, [("bkw-search", "bkw-search-before",
                            lambda s: [*s["savegames"].values(), *([s["version"]]
                                                                   if "version" in s else [])])])


def process_change_rows(process):
    """This build's whole process against the older build's, per savegame."""
    rows = []
    for label, figures in (process or {}).get("savegames", {}).items():
        if "bkw-search-before" not in figures:
            continue
        for what, key in (("wall-clock", "seconds"), ("CPU time", "cpu_seconds")):
            after, before = figures["bkw-search"][key], figures["bkw-search-before"][key]
            rows.append((f"bkw-search whole process, {label}, {what}, after / before",
                         "(context)", format_time(before * 1e9),
                         f"{format_time(after * 1e9)} ({after / before:.3f}x)"))
    return rows


def older_window(window):
    return older(window, [("program", "program-before",
                           lambda w: [w["start"], *([w["input"]] if "input" in w else []),
                                      *w.get("load", {}).values()])])


def before_after_rows(before, after):
    """Rows of (measure, target, before, after) for the measures both tables hold."""
    measured = {row[0]: row[2] for row in before}
    return [(what, target, measured[what], value) for what, target, value, _ in after
            if what in measured and "not measured" not in (measured[what], value)]


def cache_text(context):
    levels = [f"L{cache['level']} {cache['size'] // 1024} KiB"
              for cache in context.get("caches", []) if cache.get("type") != "Instruction"]
    return ", ".join(levels) or "caches unknown"


def machine_lines(context):
    load_average = ", ".join(f"{value:.2f}" for value in context.get("load_avg", []))
    return [
        f"Machine: {cpu_model()}, nproc {os.cpu_count()}, {context.get('mhz_per_cpu', '?')} MHz, "
        f"{cache_text(context)}; load average at the start {load_average or '?'}",
        f"Run: {context.get('date', '?')}; benchmark library built as "
        f"{context.get('library_build_type', '?')}",
    ]


def text_table(rows, header=("Measure", "Target", "Measured", "Result")):
    widths = [max(len(str(row[i])) for row in [header, *rows]) for i in range(len(header))]
    lines = []
    for row in [header, tuple("-" * w for w in widths), *rows]:
        lines.append("  ".join(str(cell).ljust(w) for cell, w in zip(row, widths)).rstrip())
    return "\n".join(lines)


def markdown_table(rows, header=("Measure", "Target", "Measured", "Result")):
    lines = [f"| {' | '.join(header)} |", "|" + "---|" * len(header)]
    lines += [f"| {' | '.join(str(cell) for cell in row)} |" for row in rows]
    return "\n".join(lines)


def parse_peak(text):
    label, _, value = text.rpartition("=")
    kib, _, rest = value.partition(":")
    slack, _, size = rest.partition(":")
    if not label or not kib.isdigit() or not (slack or "16").isdigit():
        raise argparse.ArgumentTypeError(f"expected LABEL=KiB[:MiB[:SIZE]], not {text!r}")
    return label, int(kib), int(slack or "16"), size or "1x"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="bkw-bench --benchmark_out JSON file")
    parser.add_argument("--peak", type=parse_peak, action="append", default=[],
                        metavar="LABEL=KiB[:MiB[:SIZE]]",
                        help="a peak resident set size to check against the tables + MiB")
    parser.add_argument("--process", metavar="FILE",
                        help="bench/process.py --json output: bkw-search against its floor")
    parser.add_argument("--window", metavar="FILE",
                        help="bench/window.py --json output: the window against its floors")
    parser.add_argument("--before", metavar="FILE",
                        help="bkw-bench --benchmark_out JSON file of an older build")
    parser.add_argument("--markdown", metavar="FILE", help="also write the table as Markdown")
    arguments = parser.parse_args()
    try:
        context, runs = load_times(arguments.results)
    except (OSError, ValueError, KeyError) as error:
        print(f"report.py: cannot read {arguments.results}: {error}", file=sys.stderr)
        return 2

    try:
        process = read_json(arguments.process)
        window = read_json(arguments.window)
        before = load_times(arguments.before)[1] if arguments.before else None
    except (OSError, ValueError, KeyError) as error:
        print(f"report.py: {error}", file=sys.stderr)
        return 2
    rows = build_report(runs, arguments.peak, process, window)
    machine = machine_lines(context)
    print("\n".join(machine))
    print(text_table(rows))
    floors = floor_rows(process, window)
    floor_header = ("Measure", "BKW", "Floor or peer", "Ratio")
    if floors:
        print("\nEach program against its floor, same run (medians):")
        print(text_table(floors, floor_header))
    comparison = None
    if before is not None:
        before_rows = build_report(before, [], older_process(process), older_window(window))
        comparison = before_after_rows(before_rows, rows) + process_change_rows(process)
        print("\nBefore (the older build) and after (this build), same run:")
        print(text_table(comparison, ("Measure", "Target", "Before", "After")))
    if arguments.markdown:
        with open(arguments.markdown, "w", encoding="utf-8") as f:
            f.write("\n\n".join(machine) + "\n\n" + markdown_table(rows) + "\n")
            if floors:
                f.write("\n" + markdown_table(floors, floor_header) + "\n")
            if comparison is not None:
                f.write("\n" + markdown_table(comparison, ("Measure", "Target", "Before", "After"))
                        + "\n")
    return 0


def read_json(path):
    if not path:
        return None
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        raise ValueError(f"cannot read {path}: {error}") from error


if __name__ == "__main__":
    sys.exit(main())
