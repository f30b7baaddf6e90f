#!/usr/bin/env python3
"""How long a new player waits: from a fresh clone, `make play` until the
first "Make a feedback: " stands on the terminal, beside compiling
src/main.cpp alone with the same compiler and optimisation, in the same run.

Usage: bench/first_prompt.py [RUNS]      (default 3; prints the medians)

Each run clones the repository's committed state into a new directory, so
nothing is built beforehand.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import pexpect

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_play(clone):
    start = time.monotonic()
    child = pexpect.spawn("make", ["play"], cwd=clone, timeout=300)
    child.expect_exact(b"Make a feedback: ")
    elapsed = time.monotonic() - start
    child.sendline(b"-+")     # the liar report ends the game
    child.sendline(b"")
    child.expect(pexpect.EOF)
    child.close()
    return elapsed


def compile_alone(clone):
    start = time.monotonic()
    subprocess.run(["c++", "-std=c++17", "-O3", "-o", os.path.join(clone, "alone"),
                    os.path.join(clone, "src", "main.cpp")], check=True)
    return time.monotonic() - start


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    plays, alones = [], []
    for _ in range(runs):
        clone = tempfile.mkdtemp(prefix="kodrell-clone-")
        try:
            subprocess.run(["git", "clone", "-q", ROOT, clone], check=True)
            alones.append(compile_alone(clone))
            plays.append(make_play(clone))
        finally:
            shutil.rmtree(clone)
    play, alone = statistics.median(plays), statistics.median(alones)
    print("fresh clone to the first prompt with `make play`: %.1f s (runs: %s)"
          % (play, ", ".join("%.1f" % p for p in plays)))
    print("compiling src/main.cpp alone: %.1f s (runs: %s)"
          % (alone, ", ".join("%.1f" % a for a in alones)))
    print("ratio: %.2f" % (play / alone))


if __name__ == "__main__":
    main()
