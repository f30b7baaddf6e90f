"""Start a build of the game under a frozen clock and compare its output.

libfaketime stops the clock at one second, so the game seeds its generator
with the same value before every guess and the model can predict the game.
Every run is bounded in time and in output, so that a game that hangs or
prints without end fails within seconds instead of stalling the suite.
"""

import contextlib
import datetime
import glob
import os
import select
import subprocess
import tempfile
import time
from collections import namedtuple

Result = namedtuple("Result", "stdout stderr status killed")


def faketime_library():
    for pattern in ("/usr/lib/*/faketime/libfaketime.so.1",
                    "/usr/lib/faketime/libfaketime.so.1",
                    "/usr/local/lib/faketime/libfaketime.so.1"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    raise FileNotFoundError("libfaketime.so.1 not found; run: bash tools/install-deps.sh")


def clear_stale_faketime_files():
    """libfaketime keeps a shared-memory object and a semaphore in /dev/shm
    named after the process id, and a process killed before its exit leaves
    them behind. When a later process gets the same id, libfaketime stops it
    ("shm_open failed: File exists"). Remove those of processes that are gone."""
    try:
        names = os.listdir("/dev/shm")
    except OSError:
        return
    for name in names:
        for prefix in ("faketime_shm_", "sem.faketime_sem_"):
            pid = name[len(prefix):]
            if name.startswith(prefix) and pid.isdigit() and not os.path.exists("/proc/" + pid):
                try:
                    os.unlink(os.path.join("/dev/shm", name))
                except OSError:
                    pass


def faketime_env(t, base=None):
    """Environment that freezes the clock at epoch second `t`."""
    clear_stale_faketime_files()
    env = dict(os.environ if base is None else base)
    stamp = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)
    env["FAKETIME"] = stamp.strftime("%Y-%m-%d %H:%M:%S")  # absolute = stopped
    env["TZ"] = "UTC"  # libfaketime reads that stamp as local time
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["NO_FAKE_STAT"] = "1"
    preload = env.get("LD_PRELOAD", "")
    env["LD_PRELOAD"] = faketime_library() + (" " + preload if preload else "")
    # An ASan build refuses to start when another library is preloaded first.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


def as_command(game):
    return [game] if isinstance(game, str) else list(game)


def _environment(t, env):
    """`env` as given, else one frozen at `t`, else this process's own."""
    if env is not None:
        return env
    return faketime_env(t) if t is not None else dict(os.environ)


def _read_into(out, stream, end_by, until=None):
    """Appends what `stream` delivers to `out` until `out` ends with `until`
    (None: until the output ends) or the time `end_by` passes. Returns
    "done", "ended" (the output ended first) or "late"."""
    while until is None or not out.endswith(until):
        left = end_by - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return "late"
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            return "ended"
        out += chunk
    return "done"


@contextlib.contextmanager
def _exit_waiter(proc):
    """A function that waits until `proc` exits or a moment passes, whichever
    is first: on the process's pidfd where Linux has one, so that a game of a
    tenth of a second is not waited on for a polling interval more."""
    pidfd = None
    if hasattr(os, "pidfd_open"):
        try:
            pidfd = os.pidfd_open(proc.pid)
        except OSError:
            pass
    if pidfd is None:
        pause = [0.001]

        def wait():
            time.sleep(pause[0])
            pause[0] = min(2 * pause[0], 0.05)
        yield wait
        return
    try:
        yield lambda: select.select([pidfd], [], [], 0.05)
    finally:
        os.close(pidfd)


def run_game(game, stdin, t=None, timeout=10, out_limit=16 << 20, env=None):
    """Run `game` (a path or an argv list) with the clock frozen at `t`
    (None: the real clock), fed `stdin`, which then ends. Returns a Result;
    `killed` names why the game had to be stopped (still running after
    `timeout` seconds, or more than `out_limit` bytes written), else None."""
    env = _environment(t, env)
    with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout, \
            tempfile.TemporaryFile() as ferr:
        fin.write(stdin)
        fin.seek(0)
        proc = subprocess.Popen(as_command(game), stdin=fin, stdout=fout, stderr=ferr, env=env)
        deadline = time.monotonic() + timeout
        killed = None
        with _exit_waiter(proc) as wait_for_exit:
            while proc.poll() is None:
                if time.monotonic() > deadline:
                    killed = "still running after %g s" % timeout
                elif os.fstat(fout.fileno()).st_size > out_limit:
                    killed = "more than %d bytes of output" % out_limit
                if killed:
                    proc.kill()
                    proc.wait()
                    break
                wait_for_exit()
        fout.seek(0)
        ferr.seek(0)
        return Result(fout.read(), ferr.read(), proc.returncode, killed)


def run_waiting(game, stdin, ending, t=None, deadline=3.0, env=None):
    """Feed `stdin` but keep the input open, and read until the output ends
    with `ending` (the closing text before the key wait). Then the game must
    still be running, waiting for its key; one newline must end it with
    status 0. Returns (stdout, stderr, status, problem): `problem` is None,
    or says what went wrong (the closing text did not arrive before the
    deadline, i.e. it was never flushed; or the game did not wait)."""
    with tempfile.TemporaryFile() as ferr:
        proc = subprocess.Popen(as_command(game), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=ferr, env=_environment(t, env))
        try:
            proc.stdin.write(stdin)
            proc.stdin.flush()
            out = bytearray()
            problem = None
            state = _read_into(out, proc.stdout, time.monotonic() + deadline, until=ending)
            if state == "late":
                problem = "no %r within %g s (not flushed?)" % (ending[-30:], deadline)
            elif state == "ended":
                problem = "output ended before %r" % ending[-30:]
            else:
                time.sleep(0.2)
                if proc.poll() is not None:
                    problem = "the game did not wait for a key (exited %s)" % proc.returncode
            try:
                if proc.poll() is None:
                    proc.stdin.write(b"\n")  # the key press
                proc.stdin.close()
            except BrokenPipeError:
                pass
            end_by = time.monotonic() + deadline
            _read_into(out, proc.stdout, end_by)
            proc.wait(timeout=max(end_by - time.monotonic(), 0.1))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
        ferr.seek(0)
        return bytes(out), ferr.read(), proc.returncode, problem


def first_difference(actual, expected):
    """None when equal; otherwise a short report of the first differing line,
    cheap even for outputs of megabytes (unlike a full diff)."""
    if actual == expected:
        return None
    got, want = actual.split(b"\n"), expected.split(b"\n")
    n = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    line = lambda lines: repr(lines[n][:200]) if n < len(lines) else "(no such line)"
    return ("output differs at line %d (of %d, expected %d):\n  got      %s\n  expected %s"
            % (n + 1, len(got), len(want), line(got), line(want)))


class TranscriptAssertions:
    """Mixin for unittest.TestCase: compare transcripts and report the first
    differing line instead of a diff of two long outputs."""

    def assertSameTranscript(self, actual, expected, context=""):
        problem = first_difference(actual, expected)
        if problem:
            self.fail((context + ": " if context else "") + problem)

    def assertPlaysAsModel(self, platform, stdin, t):
        """Run the game on `platform` (kodrell_toolkit.platforms) fed
        `stdin` at clock second `t`: it must end by itself, write nothing to
        standard error, and give the model's output and exit status as that
        platform shows them. Returns the game's standard output."""
        result = platform.run(stdin, t)
        self.assertIsNone(result.killed)
        expected_out, expected_status = platform.expect(stdin, t)
        self.assertEqual(result.stderr, b"")
        self.assertSameTranscript(result.stdout, expected_out)
        self.assertEqual(result.status, expected_status)
        return result.stdout
