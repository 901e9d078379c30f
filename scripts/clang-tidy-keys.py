#!/usr/bin/env python3
"""The key of each source's clang-tidy result: everything that result depends on, hashed.

    clang-tidy-keys.py ROOT BUILD TOOL_FILE SOURCE...

Prints "KEY SOURCE" for each SOURCE (a path relative to ROOT) that has a compile command in
BUILD/compile_commands.json and an object built after every file that Ninja's dependency log
(ninja -t deps) lists for it was last changed. Any other source gets no key, and the caller
analyses it every time: its header list may be out of date. The key is
the SHA-256 of TOOL_FILE (the tool's version, its options and .clang-tidy), of the source's
compile command, and of the path and bytes of the source and of every header the compiler read
for it. Paths below BUILD and ROOT count relative to them, so that a clone in another folder,
built the same way, gets the same keys.
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def relative_to(folders):
    """A function that writes each of `folders` (token, folder), as given and with its links
    resolved, as its token wherever a text names it: the first that matches wins, so a folder
    inside another one comes before it."""
    patterns = [(re.compile(re.escape(form) + r"(?![\w.+-])"), token) for token, folder in folders
                for form in dict.fromkeys([folder, os.path.realpath(folder)])]

    def rewrite(text):
        for pattern, token in patterns:
            text = pattern.sub(token, text)
        return text
    return rewrite


def dependencies(build):
    """{object: [path, ...]} of the up-to-date objects in Ninja's dependency log, the paths as
    absolute ones."""
    log = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    objects, current = {}, None
    for line in log.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target, _, state = line.partition(": ")
            current = objects.setdefault(target, []) if state.endswith("(VALID)") else None
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return objects


def main():
    root, build, tool_file, *sources = sys.argv[1:]
    root, build = os.path.abspath(root), os.path.abspath(build)
    # The build folder first: it may lie below the sources.
    rewrite = relative_to([("@BUILD@", build), ("@ROOT@", root)])
    with open(tool_file, "rb") as f:
        tool = f.read()
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = {os.path.realpath(os.path.join(entry["directory"], entry["file"])): entry
                    for entry in json.load(f)}
    objects = dependencies(build)
    digests = {}

    def digest(path):
        if path not in digests:
            with open(path, "rb") as f:
                digests[path] = hashlib.sha256(f.read()).hexdigest()
        return digests[path]

    for source in sources:
        entry = commands.get(os.path.realpath(os.path.join(root, source)))
        if entry is None:
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        if "-o" not in arguments:
            continue
        target = arguments[arguments.index("-o") + 1]
        read = objects.get(target)
        if not read:
            continue
        key = hashlib.sha256(tool)
        key.update(b"\0" + " ".join(rewrite(argument) for argument in arguments).encode())
        try:
            built = os.stat(os.path.join(build, target)).st_mtime_ns
            if any(os.stat(path).st_mtime_ns > built for path in read):
                continue
            for path in read:
                key.update(f"\0{rewrite(path)} {digest(path)}".encode())
        except OSError:  # a file gone since the build
            continue
        print(key.hexdigest(), source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
