#!/usr/bin/env python3
"""Times whole processes: bkw-search against cat of the same savegame, run after run.

    process.py BKW_SEARCH SAVEGAME [--runs N] [--json FILE] [--before OLD_BKW_SEARCH]
               [-- BKW_SEARCH_OPTIONS...]

Each run starts the program in a working directory with a search/ folder, its standard output
going to /dev/null, and takes its wall-clock time and its minor page faults (from wait4()). The
commands take turns, so that all see the same machine; with --before an older bkw-search takes
its turn too ("bkw-search-before"). Prints the medians; with --json also
writes them for report.py. (Peak memory is measured apart, with GNU time: a child started by
posix_spawn shares this process's memory until it runs the program, and its peak counts that.)
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time


def run_once(argv, cwd):
    """Returns (seconds, minor faults) of one run of argv in cwd."""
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
    return seconds, usage.ru_minflt


def medians(samples):
    seconds, faults = zip(*samples)
    return {"seconds": statistics.median(seconds), "minor_faults": statistics.median(faults)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bkw_search")
    parser.add_argument("savegame")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--json", metavar="FILE")
    parser.add_argument("--before", metavar="OLD_BKW_SEARCH")
    argv = sys.argv[1:]
    options = argv[argv.index("--") + 1:] if "--" in argv else []
    arguments = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    arguments.options = options
    arguments.bkw_search = os.path.abspath(arguments.bkw_search)
    arguments.savegame = os.path.abspath(arguments.savegame)

    commands = {"cat": ["/bin/cat", arguments.savegame],
                "bkw-search": [arguments.bkw_search, arguments.savegame, *arguments.options]}
    if arguments.before:
        commands["bkw-search-before"] = [os.path.abspath(arguments.before), arguments.savegame,
                                         *arguments.options]
    results = {name: [] for name in commands}
    with tempfile.TemporaryDirectory(prefix="bkw-process-") as work:
        os.mkdir(os.path.join(work, "search"))
        for command in commands.values():  # once each, untimed: the file into the page cache
            run_once(command, work)
        for _ in range(arguments.runs):
            for name, command in commands.items():
                results[name].append(run_once(command, work))

    summary = {name: medians(samples) for name, samples in results.items()}
    summary["runs"] = arguments.runs
    summary["options"] = arguments.options
    for name in commands:
        m = summary[name]
        print(f"{name}: {m['seconds'] * 1e3:.2f} ms, {m['minor_faults']:.0f} minor faults "
              f"(medians of {arguments.runs})")
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as f:
            json.dump(summary, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
