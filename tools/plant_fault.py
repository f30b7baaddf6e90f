#!/usr/bin/env python3
"""Plants faults in the game, one at a time, and times how soon `make check`
fails and how soon it ends; with --page, faults in the page, and how soon
the web tests (`ctest -L web`) fail and end.

    PYTHONPATH=. python3 tools/plant_fault.py [--reuse] [--jobs N] [--commit REV] [NAME...]
    PYTHONPATH=. python3 tools/plant_fault.py --page [--lock FILE] [--jobs N] [NAME...]

Copies the source tree as a fresh clone has it (with uncommitted changes;
with --commit, the tree of that commit) into a scratch folder under
build-faults/ and runs `make check` there, first with no fault (it must
pass, or no time below means anything), then once for each fault NAME of
kodrell_toolkit/faults.py (default: all of them), planted in the copy. For
each it prints, from the start of `make check`: when the first test failed
and which, and when `make check` ended, with how many tests failed. With
--reuse one copy and its build serve every fault (each planted, then taken
out again), so each time includes an incremental build; without it every
fault gets a fresh copy and a build from scratch. Exits 1 when the game
without a fault fails or some fault made no test fail.

With --page the faults are the page's (kodrell_toolkit/faults.py's
PAGE_FAULTS), planted in turn in one copy, configured with the preset
`test`: for each, the page and what the web tests need are built, and the
times are counted from the start of `ctest -L web` (under `flock FILE`
with --lock, as a machine where others run Orca needs); with --keep each
run's LastTest.log is kept beside the copy, as COPY-FAULT.log.
"""

import argparse
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

from kodrell_toolkit import faults

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# CTest's line for a test that did not pass: "  3/29 Test  #5: name ....***Failed  1.2 sec"
FAILED = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(\*\*\*.*|Not Run.*)$")
# Its summary: "95% tests passed, 2 tests failed out of 41"
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)")
TESTS_START = re.compile(r"^Test project ")


def copy_tree(destination, commit=None):
    """The source tree into `destination`: the working tree's files that git
    knows or would add, or the tree of `commit`."""
    if commit:
        archive = subprocess.run(["git", "archive", "--format=tar", commit], cwd=ROOT,
                                 check=True, capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            tar.extractall(destination)
        return
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=ROOT, check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (f.decode() for f in files)):
        source = os.path.join(ROOT, name)
        if os.path.isfile(source):
            target = os.path.join(destination, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)


def make_check(tree, jobs):
    """Runs `make check` in `tree` to its end. Returns a dict: `first` (the
    seconds to the first failing test, or None) and `name` (that test),
    `built` (the seconds until the tests started, or None), `total`,
    `status` (make's), `failed` and `tests` (CTest's counts, or None) and
    `tail` (the last lines of output)."""
    return timed(["make", "check", "JOBS=%d" % jobs], tree)


# What the web tests need built: the page, the game for node, the ten-turn
# page and the tests' npm packages.
WEB_TARGETS = ["web", "web_node", "web_ten_turns_page", "web_test_npm"]
# How soon after its first failure the web label is to end, in seconds.
LABEL_AFTER_FIRST = 60


def web_label(tree, jobs, lock):
    """Builds what the web tests need in `tree` (preset test, configured)
    and runs `ctest -L web` to its end: make_check's dict, with `built` the
    seconds the build took, and the times counted from the start of ctest."""
    start = time.monotonic()
    build = subprocess.run(["cmake", "--build", "--preset", "test", "-j", str(jobs), "--target"] + WEB_TARGETS,
                           cwd=tree, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           errors="replace")
    built = time.monotonic() - start
    if build.returncode != 0:
        return {"first": None, "name": None, "built": built, "failed": None, "tests": None,
                "total": 0.0, "status": build.returncode, "tail": build.stdout.splitlines()[-30:]}
    # In the order of a fresh clone's run: by the tests' COST, not by the
    # times and failures of the run before, which CTest keeps here.
    for kept in ("CTestCostData.txt", "LastTestsFailed.log"):
        try:
            os.remove(os.path.join(tree, "build", "test", "Testing", "Temporary", kept))
        except FileNotFoundError:
            pass
    command = ["ctest", "--test-dir", "build/test", "-L", "web", "-j", str(jobs)]
    run = timed((["flock", lock] if lock else []) + command, tree)
    # From the start of the tests, not of a wait for the lock.
    started = run["built"] or 0.0
    run["total"] -= started
    if run["first"] is not None:
        run["first"] -= started
    run["built"] = built
    return run


def timed(command, tree):
    """Runs `command` in `tree` to its end, timing the CTest lines it prints
    (make_check's dict)."""
    env = dict(os.environ, PYTHONPATH=tree)
    env.pop("KODRELL_SEED", None)
    start = time.monotonic()
    proc = subprocess.Popen(command, cwd=tree, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    run = {"first": None, "name": None, "built": None, "failed": None, "tests": None}
    tail = []
    for line in proc.stdout:
        tail = (tail + [line.rstrip("\n")])[-30:]
        now = time.monotonic() - start
        if run["built"] is None and TESTS_START.match(line):
            run["built"] = now
        failed = FAILED.match(line)
        if failed and run["first"] is None:
            run["first"], run["name"] = now, failed.group(1)
        summary = SUMMARY.match(line)
        if summary:
            run["failed"], run["tests"] = int(summary.group(1)), int(summary.group(2))
    proc.stdout.close()
    run["status"] = proc.wait()
    run["total"] = time.monotonic() - start
    run["tail"] = tail
    return run


def row(name, run):
    """One line of the report, a row of a Markdown table."""
    seconds = lambda value: "%.1f s" % value if value is not None else "–"
    failed = ("%d of %d" % (run["failed"], run["tests"]) if run["tests"] is not None
              else "no test ran")
    first = ("%s (`%s`)" % (seconds(run["first"]), run["name"]) if run["first"] is not None
             else "none")
    return "| `%s` | %s | %s | %s | %s |" % (name, first, seconds(run["total"]), failed,
                                             seconds(run["built"]))


def chosen(names, table, fail, kind, listing):
    """The faults of `table` that `names` asks for (all of them for none);
    `fail` is called with a message naming any that `table` lacks."""
    unknown = [name for name in names if name not in faults.BY_NAME or faults.BY_NAME[name] not in table]
    if unknown:
        fail("no such %s: %s (python3 -m kodrell_toolkit.faults %s)" % (kind, " ".join(unknown), listing))
    return names or [fault.name for fault in table]


def page_faults(args):
    """The page's faults, each planted in turn in one copy (--page)."""
    names = chosen(args.names, faults.PAGE_FAULTS, sys.exit, "page fault", "list --page")
    os.makedirs(args.scratch, exist_ok=True)
    tree = tempfile.mkdtemp(prefix="page-", dir=args.scratch)
    copy_tree(tree, args.commit)
    subprocess.run(["cmake", "--preset", "test"], cwd=tree, check=True, stdout=subprocess.DEVNULL)
    print("| fault | first failure | `ctest -L web` ended | after the first failure | tests failed | build |")
    print("|---|---|---:|---:|---:|---:|", flush=True)
    missed, late = [], []
    for name in [None] + names:
        fault = faults.BY_NAME[name] if name else None
        original = None
        if fault:
            path = os.path.join(tree, fault.file)
            with open(path) as source:
                original = source.read()
            faults.plant(name, tree)
        try:
            run = web_label(tree, args.jobs, args.lock)
        finally:
            if fault:
                with open(path, "w") as source:
                    source.write(original)
        if args.keep:
            # What each run waited for, beside the copy.
            log = os.path.join(tree, "build", "test", "Testing", "Temporary", "LastTest.log")
            if os.path.exists(log):
                shutil.copy(log, "%s-%s.log" % (tree, name or "none"))
        after = run["total"] - run["first"] if run["first"] is not None else None
        first = ("%.1f s (`%s`)" % (run["first"], run["name"]) if run["first"] is not None else "none")
        failed = ("%d of %d" % (run["failed"], run["tests"]) if run["tests"] is not None else "no test ran")
        print("| `%s` | %s | %.1f s | %s | %s | %.1f s |" % (
            name or "(none)", first, run["total"], "%.1f s" % after if after is not None else "–",
            failed, run["built"]), flush=True)
        if name is None and (run["status"] != 0 or run["first"] is not None):
            print("\nthe web tests fail on the page without a fault:\n" +
                  "\n".join("    " + line for line in run["tail"]), flush=True)
            return 1
        if name and run["first"] is None:
            missed.append(name)
        if after is not None and after > LABEL_AFTER_FIRST:
            late.append(name)
    if not args.keep:
        shutil.rmtree(tree, ignore_errors=True)
    print("\n%d of %d page faults made the web tests fail%s; %s within %d s of its first failure%s."
          % (len(names) - len(missed), len(names), " (not: %s)" % ", ".join(missed) if missed else "",
             "the label ended" if not late else "not every label ended", LABEL_AFTER_FIRST,
             " (not: %s)" % ", ".join(late) if late else ""), flush=True)
    return 1 if missed or late else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*", metavar="NAME",
                        help="faults of kodrell_toolkit/faults.py (default: all)")
    parser.add_argument("--reuse", action="store_true",
                        help="one scratch copy and build for every fault")
    parser.add_argument("--jobs", type=int, default=2, help="make check's JOBS (default 2)")
    parser.add_argument("--commit", help="plant in the tree of this commit, not the working tree")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build-faults"),
                        help="where the scratch copies go (default: build-faults/)")
    parser.add_argument("--page", action="store_true",
                        help="the page's faults, timed by the web tests (ctest -L web)")
    parser.add_argument("--lock", help="with --page: run ctest under `flock LOCK` (Orca runs one at a time)")
    args = parser.parse_args()
    if args.page:
        return page_faults(args)
    names = chosen(args.names, faults.FAULTS, parser.error, "fault", "list")

    os.makedirs(args.scratch, exist_ok=True)

    def fresh(prefix):
        tree = tempfile.mkdtemp(prefix=prefix + "-", dir=args.scratch)
        copy_tree(tree, args.commit)
        return tree

    def done(tree):
        if not args.keep:
            shutil.rmtree(tree, ignore_errors=True)

    print("| fault | first failure | `make check` ended | tests failed | build and configure |")
    print("|---|---|---:|---:|---:|", flush=True)
    shared = fresh("reused") if args.reuse else None
    tree = shared or fresh("no-fault")
    run = make_check(tree, args.jobs)
    print(row("(none)", run), flush=True)
    if run["status"] != 0 or run["first"] is not None:
        print("\nmake check fails on the game without a fault:\n" +
              "\n".join("    " + line for line in run["tail"]), flush=True)
        done(tree)
        return 1
    if not shared:
        done(tree)

    missed, slowest = [], (0, None)
    for name in names:
        fault = faults.BY_NAME[name]
        tree = shared or fresh(name)
        path = os.path.join(tree, fault.file)
        with open(path) as source:
            original = source.read()
        try:
            faults.plant(name, tree)
        except faults.NotPlanted as problem:
            print("| `%s` | does not apply: %s | | | |" % (name, str(problem).split("\n")[0]),
                  flush=True)
            missed.append(name)
            continue
        run = make_check(tree, args.jobs)
        print(row(name, run), flush=True)
        if run["first"] is None:
            missed.append(name)
            if run["status"] != 0:
                print("\n".join("    " + line for line in run["tail"]), file=sys.stderr)
        slowest = max(slowest, (run["total"], name))
        if shared:
            with open(path, "w") as source:
                source.write(original)
        else:
            done(tree)
    if shared:
        done(shared)
    print("\n%d of %d faults made `make check` fail%s; the longest `make check`: %.1f s (`%s`)."
          % (len(names) - len(missed), len(names),
             " (not: %s)" % ", ".join(missed) if missed else "", slowest[0], slowest[1]),
          flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
