"""Start a build of the game under a frozen clock and compare its output.

libfaketime stops the clock at one second, so the game seeds its generator
with the same value before every guess and the model can predict the game.
Every run is bounded in time and in output, so that a game that hangs or
prints without end fails within seconds instead of stalling the suite; given
the model's output, a run stops as soon as the game's leaves it.
"""

import atexit
import datetime
import functools
import glob
import os
import re
import select
import subprocess
import sys
import tempfile
import time
from collections import namedtuple

# Tracebacks of failed assertions end in the test, not in these helpers.
__unittest = True

# `diverged`: where the output left the expected one, when the game was
# stopped there (see run_game), else None.
Result = namedtuple("Result", "stdout stderr status killed diverged", defaults=(None,))

# After the output has left the expected one, how much more of it to take
# (to the end of that line, at most this many bytes and seconds) so that the
# difference shows whole.
AFTER_DIVERGING = (1024, 0.2)


# Where libfaketime is and how it is loaded into the game: on Linux (Debian's
# package, or a build from source) with LD_PRELOAD; on macOS (Homebrew, on
# Apple silicon or Intel) with DYLD_INSERT_LIBRARIES, into a flat namespace so
# that its time() stands in for the C library's.
if sys.platform == "darwin":
    FAKETIME_PATTERNS = ("/opt/homebrew/lib/faketime/libfaketime.1.dylib",
                         "/usr/local/lib/faketime/libfaketime.1.dylib")
    PRELOAD_VARIABLE, PRELOAD_SEPARATOR = "DYLD_INSERT_LIBRARIES", ":"
    PRELOAD_EXTRA = {"DYLD_FORCE_FLAT_NAMESPACE": "1"}
    INSTALL_HINT = "brew install libfaketime"
else:
    FAKETIME_PATTERNS = ("/usr/lib/*/faketime/libfaketime.so.1",
                         "/usr/lib/faketime/libfaketime.so.1",
                         "/usr/local/lib/faketime/libfaketime.so.1")
    PRELOAD_VARIABLE, PRELOAD_SEPARATOR = "LD_PRELOAD", " "
    PRELOAD_EXTRA = {}
    INSTALL_HINT = "bash tools/install_deps.sh"

# Whether a test can see that a running game sleeps in a read, waiting for
# input (Linux's /proc tells; macOS has no such view): the checks that need
# it are skipped without, saying so.
SEES_READS = os.path.isdir("/proc/self/task")


@functools.lru_cache(maxsize=None)  # looked up for every game of a run
def faketime_library():
    for pattern in FAKETIME_PATTERNS:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    raise FileNotFoundError("libfaketime not found in %s; run: %s"
                            % (", ".join(FAKETIME_PATTERNS), INSTALL_HINT))


def remove_faketime_files(pid):
    """Removes the files libfaketime made in /dev/shm for process `pid`:
    the shared memory first, since a semaphore alone is harmless (a
    process that finds it goes on without them) and shared memory alone
    is not (see clear_stale_faketime_files)."""
    for name in ("faketime_shm_%d", "sem.faketime_sem_%d"):
        try:
            os.unlink("/dev/shm/" + name % pid)
        except FileNotFoundError:
            pass


def clear_stale_faketime_files():
    """libfaketime keeps a shared-memory object and a semaphore in /dev/shm
    named after the process id of the first process that loads it, and
    removes them when that process exits. A process killed first leaves them
    behind, and so do a dash script (its exit skips the library's clean-up)
    and a process that execs another program (wine's launcher script and
    its preloader): the new program shares them but does not own them. A
    later process given the same id (the ids come round again after some
    32,000 processes) runs without them if the semaphore is there, but
    stops at start if only the shared memory is ("shm_open failed: File
    exists", exit 1, no output at all). reap() removes those of the games
    started here; this removes any left by processes that are gone."""
    try:
        names = os.listdir("/dev/shm")
    except OSError:
        return
    pids = {int(m[1]) for m in map(re.compile(r"(?:sem\.)?faketime_(?:shm|sem)_(\d+)$").match,
                                   names) if m}
    for pid in pids:
        if not os.path.exists("/proc/%d" % pid):
            remove_faketime_files(pid)


def exited(proc):
    """None while `proc` runs, else how it ended (os.waitid's result),
    without reaping it (unlike Popen.poll). (On macOS Python has os.waitid
    from 3.13 on.)"""
    return os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)


def sleeps_in_read(proc):
    """Whether a thread of `proc` sleeps in read(2), as a game waiting for
    its input does (Wine's too: its reads of the game's standard input are
    the process's own). Linux's /proc tells."""
    try:
        for task in os.listdir("/proc/%d/task" % proc.pid):
            with open("/proc/%d/task/%s/stat" % (proc.pid, task)) as stat:
                state = stat.read().rpartition(")")[2].split()[0]
            with open("/proc/%d/task/%s/syscall" % (proc.pid, task)) as call:
                number = call.read().split()[0]
            if state == "S" and number == "0":  # read(2) on x86-64
                return True
    except (OSError, IndexError):
        pass
    return False


def wait_for_read_or_exit(proc, end_by):
    """Waits until `proc` sleeps in a read or has exited: returns False, or
    how it exited (os.waitid's result, not reaped); None at `end_by`."""
    while True:
        ended = exited(proc)
        if ended:
            return ended
        if sleeps_in_read(proc):
            return False
        if time.monotonic() > end_by:
            return None
        time.sleep(0.005)


def reap(proc):
    """Waits for `proc` to end, removes libfaketime's files named after its
    id, and only then reaps it: until then no other process can have that
    id, so the files are surely the game's own. Returns its exit status."""
    os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
    remove_faketime_files(proc.pid)
    return proc.wait()


def faketime_env(t, base=None):
    """Environment that freezes the clock at epoch second `t`."""
    clear_stale_faketime_files()
    env = dict(os.environ if base is None else base)
    stamp = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)
    env["FAKETIME"] = stamp.strftime("%Y-%m-%d %H:%M:%S")  # absolute = stopped
    env["TZ"] = "UTC"  # libfaketime reads that stamp as local time
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["NO_FAKE_STAT"] = "1"
    preload = env.get(PRELOAD_VARIABLE, "")
    env[PRELOAD_VARIABLE] = faketime_library() + (PRELOAD_SEPARATOR + preload if preload else "")
    env.update(PRELOAD_EXTRA)
    # An ASan build refuses to start when another library is preloaded first.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


class ExitWatch:
    """Waits for `proc` to exit without reaping it: through a pidfd, which
    turns readable then (Linux), or else by looking every few milliseconds."""

    def __init__(self, proc):
        self._proc = proc
        self._pidfd = open(os.pidfd_open(proc.pid), "rb") if hasattr(os, "pidfd_open") else None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self._pidfd is not None:
            self._pidfd.close()

    def wait(self, seconds):
        """Whether the process has exited, waiting at most `seconds` for it."""
        if self._pidfd is not None:
            return bool(select.select([self._pidfd], [], [], seconds)[0])
        end_by = time.monotonic() + seconds
        while not exited(self._proc):
            if time.monotonic() >= end_by:
                return False
            time.sleep(0.002)
        return True


def as_command(game):
    return [game] if isinstance(game, str) else list(game)


def _environment(t, env):
    """`env` as given, else one frozen at `t`, else this process's own."""
    if env is not None:
        return env
    return faketime_env(t) if t is not None else dict(os.environ)


def _read_into(out, stream, end_by, ready=lambda out: False):
    """Appends what `stream` delivers to `out` until `ready(out)` holds
    (by default: until the output ends) or the time `end_by` passes.
    Returns "done", "ended" (the output ended first) or "late"."""
    while not ready(out):
        left = end_by - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return "late"
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            return "ended"
        out += chunk
    return "done"


def diverges_at(out, expected):
    """Where `out` stops being the start of `expected`; None while it is."""
    if expected.startswith(out):
        return None
    if out.startswith(expected):
        return len(expected)
    return next(i for i, (a, b) in enumerate(zip(out, expected)) if a != b)


def _difference_shown(out, at):
    """Whether `out` holds enough after a difference at `at` to show it: the
    rest of that line, or AFTER_DIVERGING[0] bytes."""
    return out.find(b"\n", at) >= 0 or len(out) - at >= AFTER_DIVERGING[0]


def run_game(game, stdin, t=None, timeout=10, out_limit=16 << 20, env=None, expected=None):
    """Run `game` (a path or an argv list) with the clock frozen at `t`
    (None: the real clock), fed `stdin`, which then ends. Returns a Result;
    `killed` names why the game had to be stopped (still running after
    `timeout` seconds, or more than `out_limit` bytes written), else None.
    Given the `expected` output, the game is stopped soon after its output
    leaves it (the rest of that line read), and `diverged` says where."""
    env = _environment(t, env)
    with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout, \
            tempfile.TemporaryFile() as ferr:
        fin.write(stdin)
        fin.seek(0)
        proc = subprocess.Popen(as_command(game), stdin=fin, stdout=fout, stderr=ferr, env=env)
        deadline = time.monotonic() + timeout
        killed = diverged = None
        out = bytearray()
        # Wait for the exit itself (ExitWatch), looking at
        # the output every 20 ms meanwhile: its size, and what it says
        # against the expected output.
        with ExitWatch(proc) as watch:
            while not watch.wait(max(min(deadline - time.monotonic(), 0.02), 0)):
                if time.monotonic() >= deadline:
                    killed = "still running after %g s" % timeout
                elif os.fstat(fout.fileno()).st_size > out_limit:
                    killed = "more than %d bytes of output" % out_limit
                elif expected is not None:
                    out += os.pread(fout.fileno(), out_limit, len(out))
                    if diverged is None:
                        diverged = diverges_at(out, expected)
                        if diverged is not None:
                            deadline = min(deadline, time.monotonic() + AFTER_DIVERGING[1])
                    if diverged is not None and _difference_shown(out, diverged):
                        break
                if killed:
                    break
            else:
                diverged = None  # it ended by itself: the whole output tells
            if diverged is not None:
                killed = None  # stopped for the difference, which tells more
            if killed or diverged is not None:
                proc.kill()
        reap(proc)
        fout.seek(0)
        ferr.seek(0)
        return Result(fout.read(), ferr.read(), proc.returncode, killed, diverged)


class GameServer:
    """A program that plays games one after another (node_game.cjs --serve):
    a request is a line "SECONDS SIZE LIMIT" and SIZE bytes of input, the
    answer a line "STATUS OUT ERR" and the game's OUT bytes of standard
    output and ERR of standard error. A server that does not answer in time
    is killed, and so is one whose game passed LIMIT ("over"); the caller
    then starts another."""

    def __init__(self, argv, env=None):
        self._errors = tempfile.TemporaryFile()
        self._proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self._errors, env=env)
        self._buffer = bytearray()
        atexit.register(self.close)

    def close(self):
        """Ends the server (killed if it still runs); returns what it wrote
        to standard error."""
        if self._proc.poll() is None:
            self._proc.kill()
        self._proc.wait()
        for stream in (self._proc.stdin, self._proc.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        if self._errors.closed:
            return b""
        self._errors.seek(0)
        errors = self._errors.read()
        self._errors.close()
        return errors

    def _read(self, count, end_by):
        """The next `count` bytes of the answer (None: its next line); None
        if they do not come before `end_by`. EOFError if the server's output
        ends first."""
        state = _read_into(self._buffer, self._proc.stdout, end_by,
                           lambda out: b"\n" in out if count is None else len(out) >= count)
        if state == "ended":
            raise EOFError
        if state == "late":
            return None
        size = self._buffer.index(b"\n") + 1 if count is None else count
        taken = bytes(self._buffer[:size])
        del self._buffer[:size]
        return taken

    def play(self, stdin, t, timeout, out_limit):
        """One game fed `stdin` at clock second `t` (None: the real clock),
        as a Result; its `killed` says why the server had to be stopped."""
        end_by = time.monotonic() + timeout
        status = body = None
        try:
            self._proc.stdin.write(b"%s %d %d\n" % (b"-" if t is None else b"%d" % t,
                                                   len(stdin), out_limit) + stdin)
            self._proc.stdin.flush()
            answer = self._read(None, end_by)
            if answer is not None:
                status, out, err = answer.split()
                body = self._read(int(out) + int(err), end_by)
        except (BrokenPipeError, EOFError):
            # The server is ending: how, it tells once it has (or is killed).
            try:
                self._proc.wait(max(end_by - time.monotonic(), 0))
            except subprocess.TimeoutExpired:
                pass
            errors = self.close()
            return Result(b"", b"", None, "the game server ended (status %d): %r"
                          % (self._proc.returncode, errors[-600:]))
        if body is None:
            self.close()
            return Result(b"", b"", None, "still running after %g s" % timeout)
        result = Result(body[:int(out)], body[int(out):], None, None)
        if status != b"over":
            return result._replace(status=int(status))
        self.close()
        return result._replace(killed="more than %d bytes of output" % out_limit)


def run_waiting(game, stdin, ending, t=None, deadline=3.0, env=None, expected=None):
    """Feed `stdin` but keep the input open, and read until the output ends
    with `ending` (the closing text before the key wait). Then the game must
    still be running, waiting for its key; one newline must end it with
    status 0. Returns (stdout, stderr, status, problem): `problem` is None,
    or says what went wrong (the closing text did not arrive before the
    deadline, i.e. it was never flushed; or the game did not wait). Given
    the `expected` output, the wait ends as soon as the output leaves it,
    and `problem` shows where."""
    with tempfile.TemporaryFile() as ferr:
        proc = subprocess.Popen(as_command(game), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=ferr, env=_environment(t, env))
        try:
            proc.stdin.write(stdin)
            proc.stdin.flush()
            out = bytearray()
            problem = None
            leaves = (lambda out: False) if expected is None else (
                lambda out: diverges_at(out, expected) is not None)
            state = _read_into(out, proc.stdout, time.monotonic() + deadline,
                               lambda out: out.endswith(ending) or leaves(out))
            if leaves(out):
                # The rest of the line that differs, if it comes at once.
                _read_into(out, proc.stdout, time.monotonic() + AFTER_DIVERGING[1],
                           lambda out: _difference_shown(out, diverges_at(out, expected)))
                problem = first_difference(bytes(out), expected, stopped=True)
            elif state == "late":
                problem = "no %r within %g s (not flushed?)" % (ending[-30:], deadline)
            elif state == "ended":
                problem = "output ended before %r" % ending[-30:]
            else:
                ended = wait_for_read_or_exit(proc, time.monotonic() + deadline)
                if ended:
                    problem = "the game did not wait for a key (exited %d)" % ended.si_status
                elif ended is None:
                    problem = "the game neither waited for a key nor ended within %g s" % deadline
            if expected is not None and leaves(out):
                return bytes(out), b"", None, problem  # stopped there (below)
            try:
                if not exited(proc):
                    proc.stdin.write(b"\n")  # the key press
                proc.stdin.close()
            except BrokenPipeError:
                pass
            end_by = time.monotonic() + deadline
            _read_into(out, proc.stdout, end_by)
            with ExitWatch(proc) as watch:
                watch.wait(max(end_by - time.monotonic(), 0.1))
        finally:
            if not exited(proc):
                proc.kill()
            reap(proc)
            proc.stdout.close()
            try:
                proc.stdin.close()
            except BrokenPipeError:
                pass
        ferr.seek(0)
        return bytes(out), ferr.read(), proc.returncode, problem


def _line(text, column=0, width=100):
    """A line as shown in a difference: quoted, cut to `width` characters
    around `column`."""
    text = text.decode("latin-1")
    start = max(0, min(column - width // 2, len(text) - width))
    cut = text[start:start + width]
    return ("..." if start else "") + repr(cut) + ("..." if start + width < len(text) else "")


def first_difference(actual, expected, stopped=False, context=2):
    """None when equal; otherwise a short report of the first differing
    line: where (line and column), the `context` lines before it that both
    share, then the differing line and the next as each has them. Cheap
    even for outputs of megabytes (unlike a full diff). `stopped`: the game
    was stopped soon after it differed, so its length says nothing."""
    if actual == expected:
        return None
    got, want = actual.split(b"\n"), expected.split(b"\n")
    n = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    a, b = (lines[n] if n < len(lines) else b"" for lines in (got, want))
    column = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    sizes = ("the game stopped there" if stopped else
             "%d lines, expected %d" % (len(got), len(want)))
    report = ["output differs at line %d, column %d (%s):" % (n + 1, column + 1, sizes)]
    report += ["           %4d  %s" % (i + 1, _line(want[i])) for i in range(max(0, n - context), n)]
    for name, lines in (("got", got), ("expected", want)):
        for i in (n, n + 1):
            shown = _line(lines[i], column if i == n else 0) if i < len(lines) else "(no such line)"
            report.append("  %-8s %4d  %s" % (name if i == n else "", i + 1, shown))
            if i >= len(lines):
                break
    return "\n".join(report)


class TranscriptAssertions:
    """Mixin for unittest.TestCase: compare transcripts and report the first
    differing line instead of a diff of two long outputs."""

    def assertSameTranscript(self, actual, expected, context="", stopped=False):
        problem = first_difference(actual, expected, stopped)
        if problem:
            self.fail((context + ": " if context else "") + problem)

    def assertShows(self, text, out):
        """`text` is in the output `out` (reported without the whole output)."""
        if text not in out:
            self.fail("not in the output (%d bytes, %d lines): %r"
                      % (len(out), out.count(b"\n") + 1, text[:300]))

    def assertSameGame(self, result, expected_out, expected_status):
        """A runner.Result, run with `expected_out` as its expected output,
        against it: the first differing line if it left it, then how it
        ended, its standard error (nothing) and its exit status."""
        if result.diverged is not None or result.killed:
            problem = first_difference(result.stdout, expected_out, stopped=True)
            if problem:
                self.fail(problem + ("\n(%s)" % result.killed if result.killed else ""))
        self.assertIsNone(result.killed)
        if result.stderr:
            self.fail("standard error: %r" % result.stderr[:600])
        self.assertSameTranscript(result.stdout, expected_out)
        self.assertEqual(result.status, expected_status)

    def assertPlaysAsModel(self, platform, stdin, t, timeout=10):
        """Run the game on `platform` (kodrell_toolkit.platforms) fed
        `stdin` at clock second `t`: it must end by itself within `timeout`,
        write nothing to standard error, and give the model's output and
        exit status as that platform shows them; it is stopped at its first
        line that differs. Returns the game's standard output."""
        expected_out, expected_status = platform.expect(stdin, t)
        result = platform.run(stdin, t, timeout=timeout, expected=expected_out)
        self.assertSameGame(result, expected_out, expected_status)
        return result.stdout
