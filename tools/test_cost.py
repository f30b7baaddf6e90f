#!/usr/bin/env python3
"""What each test of a build costs when it runs alone: its wall time and
the machine's CPU time meanwhile (every process's, from /proc/stat), which
is what `make test` shares out over the cores.

    python3 tools/test_cost.py BUILD [-R REGEX] [--top N]

Runs the tests of BUILD (those whose name matches REGEX) one at a time, in
the order CTest lists them, with no fixture pulled in again: a fixture's
setup runs once, before the first test that needs it. Prints a
Markdown table, costliest first: the top N tests (default 10), then the
others summed, then the whole. A test that fails is marked so; the exit
status is then 1.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def busy_seconds():
    """CPU time the machine has spent busy since boot: user, nice, system,
    irq and softirq of /proc/stat's first line."""
    with open("/proc/stat") as stat:
        fields = stat.readline().split()
    user, nice, system, _idle, _iowait, irq, softirq = (int(f) for f in fields[1:8])
    return (user + nice + system + irq + softirq) / TICK


def listed(build, pattern):
    """The tests of `build` matching `pattern`, in CTest's order, except that
    a fixture's setup comes before the first test that needs it."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           check=True, capture_output=True, text=True).stdout
    tests = json.loads(shown)["tests"]

    def fixtures(test, kind):
        return next((p["value"] for p in test.get("properties", []) if p["name"] == kind), [])

    setups = {}
    for test in tests:
        for fixture in fixtures(test, "FIXTURES_SETUP"):
            setups.setdefault(fixture, []).append(test)
    order = []

    def add(test):
        if test in order:
            return
        for fixture in fixtures(test, "FIXTURES_REQUIRED"):
            for setup in setups.get(fixture, []):
                add(setup)
        order.append(test)

    for test in tests:
        add(test)
    return [test["name"] for test in order if re.search(pattern, test["name"])]


def cost(build, name):
    """(passed, wall seconds, CPU seconds) of the test `name` run alone."""
    busy, start = busy_seconds(), time.monotonic()
    run = subprocess.run(["ctest", "--test-dir", build, "-R", "^%s$" % re.escape(name),
                          "--fixture-exclude-any", ".*"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return run.returncode == 0, time.monotonic() - start, busy_seconds() - busy


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("-R", dest="pattern", default="", metavar="REGEX")
    parser.add_argument("--top", type=int, default=10, metavar="N")
    options = parser.parse_args()
    rows = []
    for name in listed(options.build, options.pattern):
        passed, wall, cpu = cost(options.build, name)
        rows.append((name, passed, wall, cpu))
        print("%-40s %s %6.1f s wall %6.1f s CPU" % (name, "passed" if passed else "FAILED",
                                                     wall, cpu), file=sys.stderr)
    rows.sort(key=lambda row: -row[3])
    print("| test | CPU | wall |")
    print("|---|---:|---:|")
    for name, passed, wall, cpu in rows[:options.top]:
        print("| `%s`%s | %.1f s | %.1f s |" % (name, "" if passed else " (failed)", cpu, wall))
    rest = rows[options.top:]
    if rest:
        print("| the other %d tests | %.1f s | %.1f s |" % (
            len(rest), sum(row[3] for row in rest), sum(row[2] for row in rest)))
    print("| all %d, one at a time | %.1f s | %.1f s |" % (
        len(rows), sum(row[3] for row in rows), sum(row[2] for row in rows)))
    return 0 if all(row[1] for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
