"""Hostile input: streams a careless user or a broken script could type.

Usage: python3 test_hostile.py PATH/TO/kodrell [--seed N] [unittest options]

Every stream is generated from one seed, printed at the start; replay a
failure with --seed N or KODRELL_HOSTILE_SEED=N. Each run must end by itself
within a few seconds, exit 0, write nothing to standard error, and print the
model's transcript byte for byte. Meant for the sanitizer build, where any
memory or undefined-behaviour fault shows on standard error.
"""

import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "model"))
import kodrell_model as model  # noqa: E402

BINARY = None
SEED = None
TIMEOUT = 5  # seconds; a healthy run takes a fraction of one
MIB = 1 << 20


def clock(rng):
    """A frozen clock second; each gives its own rand() draw."""
    return rng.randrange(1_000_000_000, 2_000_000_000)


def random_bytes(rng):
    """Any bytes, with line ends, signs, NUL, CR, tabs and blanks often."""
    common = b"+-\n\n\r\t\0 "
    length = rng.choice((rng.randrange(0, 12), rng.randrange(0, 600)))
    return bytes(rng.choice(common) if rng.random() < 0.6 else rng.randrange(256)
                 for _ in range(length))


def sign_runs(rng):
    """Lines made only of plus and minus signs, of any length and order,
    ended by LF or CR LF, the last one sometimes unfinished."""
    lines = [bytes(rng.choice(b"+-") for _ in range(rng.choice((rng.randrange(0, 6),
                                                                rng.randrange(0, 40)))))
             for _ in range(rng.randrange(1, 14))]
    stream = b"".join(line + rng.choice((b"\n", b"\r\n")) for line in lines)
    return stream[:-1] if rng.random() < 0.2 else stream


def honest(rng, t):
    """What a truthful user holding a random code types."""
    return model.honest_script(rng.choice(model.CODES), model.draw_for_time(t))


def huge_lines(rng):
    """One line of 1 MiB, alone or before a truthful script."""
    noise = bytes(rng.choice(b"+-x \t\r\0") for _ in range(MIB))  # no line end
    return [b"+" * MIB,                       # no line end at all
            b"-" * MIB + b"\n",
            noise,
            noise + b"\n++++\n\n"]


def rejected_lines(rng):
    """Thousands of lines that the feedback prompt refuses, then various ends."""
    def refused():
        return rng.choice((b"xxxx", b" ", b"    ", b"[ ]", b"+++++", b"1234",
                           b"\t\t", b"\0", bytes(rng.choice(b"+- ") for _ in range(9))))
    body = b"".join(refused() + b"\n" for _ in range(4000))
    return [body,                              # ends after a refused line
            body + b"++++\n\n",               # then a win
            body + b"abc",                     # then a refused unfinished line
            b"\r\n" * 3000 + b"-+\n"]          # CR-only lines, then a lie


def all_streams(seed):
    """Every generated stream as (kind, clock second, bytes), in a fixed
    order so that one seed always gives the same list."""
    rng = random.Random(seed)
    streams = []
    for _ in range(80):
        streams.append(("random bytes", clock(rng), random_bytes(rng)))
    for _ in range(40):
        streams.append(("sign runs", clock(rng), sign_runs(rng)))
    for _ in range(40):
        t = clock(rng)
        streams.append(("honest script", t, honest(rng, t)))
    streams += [("1 MiB line", clock(rng), s) for s in huge_lines(rng)]
    streams += [("refused lines", clock(rng), s) for s in rejected_lines(rng)]
    # Every script above, cut at an arbitrary byte.
    streams += [("cut " + kind, t, s[:rng.randrange(len(s) + 1)])
                for kind, t, s in list(streams)]
    return streams


def first_difference(a, b):
    n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return "first difference at byte %d of %d/%d: got %r, expected %r" % (
        n, len(a), len(b), a[max(0, n - 40):n + 40], b[max(0, n - 40):n + 40])


def run_bounded(stdin, t, out_limit):
    """Run the game with the clock frozen at `t`, fed `stdin` from a file.
    Returns (stdout, stderr, status), or a reason string when the game had
    to be killed: still running after TIMEOUT, or writing past `out_limit`
    bytes (a game stuck printing would otherwise fill memory)."""
    with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout, \
            tempfile.TemporaryFile() as ferr:
        fin.write(stdin)
        fin.seek(0)
        proc = subprocess.Popen([BINARY], stdin=fin, stdout=fout, stderr=ferr,
                                env=model.faketime_env(t))
        deadline = time.monotonic() + TIMEOUT
        pause = 0.001
        while proc.poll() is None:
            reason = ("still running after %d s" % TIMEOUT if time.monotonic() > deadline
                      else "more than %d bytes of output" % out_limit
                      if os.fstat(fout.fileno()).st_size > out_limit else None)
            if reason:
                proc.kill()
                proc.wait()
                return reason
            time.sleep(pause)
            pause = min(2 * pause, 0.05)
        fout.seek(0)
        ferr.seek(0)
        return fout.read(), ferr.read(), proc.returncode


class HostileInput(unittest.TestCase):
    def test_streams_end_cleanly_as_the_model_predicts(self):
        for index, (kind, t, stdin) in enumerate(all_streams(SEED)):
            with self.subTest(seed=SEED, stream=index, kind=kind, clock=t, size=len(stdin)):
                expected, expected_status = model.play(stdin, model.draw_for_time(t))
                result = run_bounded(stdin, t, len(expected) + 4096)
                if isinstance(result, str):
                    self.fail("the game was killed: " + result)
                out, err, status = result
                self.assertEqual(err, b"", "standard error: %r" % err[:600])
                self.assertEqual((status, expected_status), (0, 0))
                if out != expected:
                    self.fail(first_difference(out, expected))


def main():
    global BINARY, SEED
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    BINARY = os.path.abspath(args.pop(0))
    SEED = os.environ.get("KODRELL_HOSTILE_SEED")
    if "--seed" in args:
        at = args.index("--seed")
        SEED = args[at + 1]
        del args[at:at + 2]
    SEED = int(SEED) if SEED is not None else random.SystemRandom().randrange(10 ** 9)
    print("hostile input seed: %d (replay with --seed %d)" % (SEED, SEED), flush=True)
    unittest.main(argv=[sys.argv[0]] + args, verbosity=2)


if __name__ == "__main__":
    main()
