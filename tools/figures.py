#!/usr/bin/env python3
"""Writes the figures in the docs afresh from the commands that print them.

A figure block in a Markdown file names its command and holds what that
command last printed:

    <!-- figures: python3 bench/bench.py build -->
    | measure | instructions | ... |
    <!-- end figures -->

`figures text:` in place of `figures:` puts the output in a ```text block.
Each command runs once, from the repository root, in bash with pipefail; its
standard output replaces the block's body, followed by a line giving the
date and the machine it was printed on. A command that fails leaves its
block as it was and makes the run fail.

    python3 tools/figures.py [--only SUBSTRING] [FILE.md ...]   (default: doc/*.md)
"""
import argparse
import datetime
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BLOCK = re.compile(
    r"^<!-- figures(?P<text> text)?: (?P<command>.+?) -->\n"
    r"(?P<body>.*?)"
    r"^<!-- end figures -->$",
    re.M | re.S)


def machine():
    # The cores this process may run on: fewer than the machine's under taskset.
    load = os.getloadavg()[0]
    cores = len(os.sched_getaffinity(0))
    return "%d core%s, load average %.1f" % (cores, "" if cores == 1 else "s", load)


def render(match, output):
    lines = [match.group(0).split("\n", 1)[0]]
    if match.group("text"):
        lines += ["```text", output.rstrip("\n"), "```"]
    else:
        lines.append(output.rstrip("\n"))
    lines += ["", "_Printed by `%s` on %s (%s)._" % (
        match.group("command"), datetime.date.today().isoformat(), machine()),
        "<!-- end figures -->"]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", type=pathlib.Path)
    parser.add_argument("--only", default="", help="refresh only blocks whose command holds this")
    options = parser.parse_args()
    files = options.files or sorted((ROOT / "doc").glob("*.md"))
    failed = False
    outputs = {}
    for path in files:
        text = path.read_text()
        pieces, last = [], 0
        for match in BLOCK.finditer(text):
            command = match.group("command")
            pieces.append(text[last:match.start()])
            last = match.end()
            if options.only not in command:
                pieces.append(match.group(0))
                continue
            if command not in outputs:
                print("figures: %s: %s" % (path.name, command), file=sys.stderr)
                # pipefail: a failing command in a pipe fails the block.
                run = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=ROOT,
                                     text=True, stdout=subprocess.PIPE)
                outputs[command] = run.stdout if run.returncode == 0 else None
                if run.returncode != 0:
                    print("figures: failed with status %d: %s" % (run.returncode, command),
                          file=sys.stderr)
                    failed = True
            output = outputs[command]
            pieces.append(match.group(0) if output is None else render(match, output))
        pieces.append(text[last:])
        new = "".join(pieces)
        if new != text:
            path.write_text(new)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
