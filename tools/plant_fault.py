#!/usr/bin/env python3
"""Plants faults in the game, one at a time, and times how soon `make check`
fails.

    python3 tools/plant_fault.py [--reuse] [--jobs N] [--full] [PATCH...]

For each PATCH (default: every tests/faults/*.patch), copies the source tree
as a fresh clone has it (with uncommitted changes) into a scratch folder
(under build-faults/),
plants the fault there (tests/faults/apply.sh), runs `make check` in that
copy and reports the wall time from the start of `make check` to the first
failing test, and which it was; or that nothing failed. The run stops at
the first failure unless --full. With --reuse one scratch copy and its
build serve every fault (each planted, then taken out again), so each time
includes an incremental build instead of a build from scratch. Exits 1 when
some fault made no test fail.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APPLY = os.path.join(ROOT, "tests", "faults", "apply.sh")
# CTest's line for a test that did not pass: "  3/29 Test  #5: name ....***Failed  1.2 sec"
FAILED = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(\*\*\*.*|Not Run.*)$")
TESTS_START = re.compile(r"^Test project ")


def copy_tree(destination):
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=ROOT, check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (f.decode() for f in files)):
        source = os.path.join(ROOT, name)
        if os.path.isfile(source):
            target = os.path.join(destination, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)


def plant(patch, tree, reverse=False):
    if reverse:
        subprocess.run(["patch", "-R", "-p1", "--batch", "--silent", "-d", tree, "-i",
                        os.path.abspath(patch)], check=True)
        return True
    return subprocess.run(["sh", APPLY, patch, tree]).returncode == 0


def make_check(tree, jobs, full):
    """Runs `make check` in `tree`; returns (seconds to the first failing
    test or None, its name, seconds until the tests started or None, the
    total seconds, make's status, the last lines of output)."""
    env = dict(os.environ, PYTHONPATH=tree)
    env.pop("KODRELL_SEED", None)
    start = time.monotonic()
    proc = subprocess.Popen(["make", "check", "JOBS=%d" % jobs, "BUILD=%s/build" % tree],
                            cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace", start_new_session=True)
    first = name = built = None
    tail = []
    for line in proc.stdout:
        tail = (tail + [line.rstrip("\n")])[-30:]
        if built is None and TESTS_START.match(line):
            built = time.monotonic() - start
        failed = FAILED.match(line)
        if failed and first is None:
            first, name = time.monotonic() - start, failed.group(1)
            if not full:
                os.killpg(proc.pid, signal.SIGTERM)
                break
    proc.stdout.close()
    status = proc.wait()
    return first, name, built, time.monotonic() - start, status, tail


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("patches", nargs="*", metavar="PATCH",
                        default=sorted(glob.glob(os.path.join(ROOT, "tests", "faults", "*.patch"))))
    parser.add_argument("--reuse", action="store_true",
                        help="one scratch copy and build for every fault")
    parser.add_argument("--jobs", type=int, default=2, help="make check's JOBS (default 2)")
    parser.add_argument("--full", action="store_true",
                        help="let make check finish after the first failure")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build-faults"),
                        help="where the scratch copies go (default: build-faults/)")
    args = parser.parse_args()

    os.makedirs(args.scratch, exist_ok=True)
    missed = 0
    shared = tempfile.mkdtemp(prefix="reused-", dir=args.scratch) if args.reuse else None
    if shared:
        copy_tree(shared)
    for patch in args.patches:
        fault = os.path.basename(patch)[:-len(".patch")]
        tree = shared or tempfile.mkdtemp(prefix=fault + "-", dir=args.scratch)
        if not shared:
            copy_tree(tree)
        if not plant(patch, tree):
            print("%s: does not apply" % fault, flush=True)
            missed += 1
            continue
        first, name, built, total, status, tail = make_check(tree, args.jobs, args.full)
        build = "build and configure %.0f s" % built if built is not None else "no test ran"
        if first is not None:
            print("%s: first failure after %.1f s: %s (%s)" % (fault, first, name, build),
                  flush=True)
        else:
            missed += 1
            what = ("make check passed" if status == 0 else
                    "make check failed (status %d) without a failing test" % status)
            print("%s: NOTHING FAILED: %s in %.1f s (%s)" % (fault, what, total, build),
                  flush=True)
            if status != 0:
                print("\n".join("    " + line for line in tail), flush=True)
        if shared:
            plant(patch, tree, reverse=True)
        elif not args.keep:
            shutil.rmtree(tree, ignore_errors=True)
    if shared and not args.keep:
        shutil.rmtree(shared, ignore_errors=True)
    print("%d of %d faults made make check fail" % (len(args.patches) - missed,
                                                   len(args.patches)), flush=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
