#!/usr/bin/env python3
"""Times whole processes: bkw-search against its same-work floor, run after run.

    process.py BKW_SEARCH FLOOR --savegame LABEL=FILE... [--runs N] [--json FILE]
               [--before OLD_BKW_SEARCH] [-- BKW_SEARCH_OPTIONS...]

FLOOR is bench/bkwSameWorkFloor.c: it reads the savegame into fresh huge-page memory, as the
tables are held, and replaces a file of the size that bkw-search wrote durably (a new file,
write, fsync, rename, folder fsync). Each run starts the program in a working directory with a
search/ folder, its standard output going to /dev/null, and takes its wall-clock time and its
minor page faults and CPU time (from wait4()). The commands take turns, so that all see the same machine;
with --before an older bkw-search takes its turn too ("bkw-search-before"). Then
`bkw-search --version` takes turns with /bin/true, the least a program can do: what starting
the program costs. Prints the medians;
with --json also writes them for report.py, with the load average before and after. (Peak memory
is measured apart, with GNU time: a child started by posix_spawn shares this process's memory
until it runs the program, and its peak counts that.)
"""

import argparse
import glob
import json
import os
import statistics
import sys
import tempfile
import time

# The peer of `bkw-search --version`: a program that starts and ends.
TRUE = "/bin/true"


def run_once(argv, cwd):
    """Returns (seconds, minor faults, CPU seconds) of one run of argv in cwd."""
    # posix_spawn starts the child without a copy of this process, so that its page faults and
    # peak memory are the program's own.
    previous = os.getcwd()
    os.chdir(cwd)
    try:
        started = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
        _, status, usage = os.wait4(pid, 0)
        seconds = time.perf_counter() - started
    finally:
        os.chdir(previous)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(argv)} exited with status {status}")
    return seconds, usage.ru_minflt, usage.ru_utime + usage.ru_stime


def medians(samples):
    seconds, faults, cpu = zip(*samples)
    return {"seconds": statistics.median(seconds), "minor_faults": statistics.median(faults),
            "cpu_seconds": statistics.median(cpu)}


def written_bytes(work):
    """The size of the search file that the run before wrote into work/search."""
    files = glob.glob(os.path.join(work, "search", "*.pls"))
    if len(files) != 1:
        raise RuntimeError(f"expected one search file in {work}/search, found {len(files)}")
    return os.path.getsize(files[0])


def measure(programs, savegame, options, runs):
    """Medians of `runs` turns of bkw-search, the older one and the floor on one savegame."""
    with tempfile.TemporaryDirectory(prefix="bkw-process-") as work:
        os.mkdir(os.path.join(work, "search"))
        commands = {name: [path, savegame, *options] for name, path in programs.items()
                    if name != "floor"}
        for command in commands.values():  # once each, untimed: the file into the page cache
            run_once(command, work)
        size = written_bytes(work)
        commands["floor"] = [programs["floor"], savegame, os.path.join("search", "floor.pls"),
                             str(size)]
        run_once(commands["floor"], work)
        samples = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                samples[name].append(run_once(command, work))
    summary = {name: medians(values) for name, values in samples.items()}
    summary["file_bytes"] = size
    return summary


def measure_version(programs, runs):
    """Medians of `runs` turns of `bkw-search --version` (and the older one's) and /bin/true."""
    commands = {name: [path, "--version"] for name, path in programs.items() if name != "floor"}
    commands["true"] = [TRUE]
    with tempfile.TemporaryDirectory(prefix="bkw-process-") as work:
        for command in commands.values():  # once each, untimed: the programs into the page cache
            run_once(command, work)
        samples = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                samples[name].append(run_once(command, work))
    return {name: medians(values) for name, values in samples.items()}


def parse_savegame(text):
    label, _, path = text.partition("=")
    if not label or not path:
        raise argparse.ArgumentTypeError(f"expected LABEL=FILE, not {text!r}")
    return label, os.path.abspath(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bkw_search")
    parser.add_argument("floor")
    parser.add_argument("--savegame", type=parse_savegame, action="append", required=True,
                        metavar="LABEL=FILE")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--json", metavar="FILE")
    parser.add_argument("--before", metavar="OLD_BKW_SEARCH")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    arguments = parser.parse_args(argv[:split])
    options = argv[split + 1:]

    programs = {"floor": os.path.abspath(arguments.floor),
                "bkw-search": os.path.abspath(arguments.bkw_search)}
    if arguments.before:
        programs["bkw-search-before"] = os.path.abspath(arguments.before)
    summary = {"runs": arguments.runs, "options": options, "load_before": os.getloadavg(),
               "savegames": {}}
    for label, path in arguments.savegame:
        summary["savegames"][label] = measure(programs, path, options, arguments.runs)
    summary["version"] = measure_version(programs, arguments.runs)
    summary["load_after"] = os.getloadavg()

    for label, figures in summary["savegames"].items():
        for name in programs:
            m = figures[name]
            print(f"{label} {name}: {m['seconds'] * 1e3:.2f} ms, {m['cpu_seconds'] * 1e3:.2f} ms "
                  f"CPU, {m['minor_faults']:.0f} minor faults (medians of {arguments.runs})")
    for name, m in summary["version"].items():
        what = TRUE if name == "true" else f"{name} --version"
        print(f"{what}: {m['seconds'] * 1e3:.2f} ms (median of {arguments.runs})")
    print("load average before and after: " +
          " / ".join(", ".join(f"{v:.1f}" for v in summary[k]) for k in ("load_before",
                                                                           "load_after")))
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as f:
            json.dump(summary, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
