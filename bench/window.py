#!/usr/bin/env python3
"""Times the window program against its floor, offscreen, run after run.

    window.py WINDOW_BENCH WINDOW_FLOOR [--savegame LABEL=FILE]... [--runs N] [--json FILE]
              [--before OLD_WINDOW_BENCH]

WINDOW_BENCH is bkw0001 built from its own source with the window probe (bench/window/),
WINDOW_FLOOR an empty window program with the same probe, whose load is one read of the file.
Measured, each in a fresh process with QT_QPA_PLATFORM=offscreen:
  - start: from just before the process is started to the end of the window's first paint;
  - input: from the end of the first paint to the moment the event loop takes an event posted
    then, as it would take a player's first click: what the first input waits for;
  - load of each savegame: from the start of the load, begun from the event loop after the first
    paint, to the end of the paint that shows "Savegame Loaded." (the floor: to the end of its
    read).
The programs take turns, so that all see the same machine; with --before the window bench of an
older build takes its turn too ("program-before"). Prints the medians; with --json
also writes them for report.py.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT_SECONDS = 120


def run_once(program, probe, work):
    """Returns the seconds that one run of `program` reports for `probe`."""
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=work,
                       BKW_WINDOW_PROBE=probe)
    environment["BKW_WINDOW_SPAWNED_NS"] = str(time.monotonic_ns())
    done = subprocess.run([program], cwd=work, env=environment, capture_output=True, text=True,
                          timeout=TIMEOUT_SECONDS, check=False)
    name, _, value = done.stdout.strip().rpartition("=")
    if done.returncode != 0 or not value.isdigit():
        raise RuntimeError(f"{program} with BKW_WINDOW_PROBE={probe} exited with status "
                           f"{done.returncode}: {done.stderr.strip()[-300:]}")
    return int(value) / 1e9, name


def measure(programs, probe, runs, work):
    """Medians in seconds of `runs` turns of each program."""
    for program in programs.values():  # once each, untimed: the file and the fonts into the cache
        run_once(program, probe, work)
    samples = {name: [] for name in programs}
    for _ in range(runs):
        for name, program in programs.items():
            samples[name].append(run_once(program, probe, work)[0])
    return {name: statistics.median(values) for name, values in samples.items()}


def parse_savegame(text):
    label, _, path = text.partition("=")
    if not label or not path:
        raise argparse.ArgumentTypeError(f"expected LABEL=FILE, not {text!r}")
    return label, os.path.abspath(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("window_bench")
    parser.add_argument("window_floor")
    parser.add_argument("--savegame", type=parse_savegame, action="append", default=[],
                        metavar="LABEL=FILE")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--json", metavar="FILE")
    parser.add_argument("--before", metavar="OLD_WINDOW_BENCH")
    arguments = parser.parse_args()
    programs = {"program": os.path.abspath(arguments.window_bench),
                "floor": os.path.abspath(arguments.window_floor)}
    if arguments.before:
        programs["program-before"] = os.path.abspath(arguments.before)

    summary = {"runs": arguments.runs, "load": {}}
    with tempfile.TemporaryDirectory(prefix="bkw-window-") as work:
        os.chmod(work, 0o700)
        summary["start"] = measure(programs, "start", arguments.runs, work)
        summary["input"] = measure(programs, "input", arguments.runs, work)
        for label, path in arguments.savegame:
            summary["load"][label] = measure(programs, f"load:{path}", arguments.runs, work)

    def line(what, medians):
        figures = ", ".join(f"{name} {seconds * 1e3:.1f} ms" for name, seconds in medians.items())
        print(f"{what}: {figures} (medians of {arguments.runs})")

    line("start to first paint", summary["start"])
    line("first input after the first paint", summary["input"])
    for label, medians in summary["load"].items():
        line(f"load {label}", medians)
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as f:
            json.dump(summary, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
