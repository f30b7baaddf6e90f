"""Hostile input: streams a careless user or a broken script could type.

Usage: python3 test_hostile_input.py PATH/TO/BUILD [--seed N] [--sample COUNT] [unittest options]

PATH/TO/BUILD is any build of the game (kodrell, kodrell.js, kodrell.exe;
kodrell_toolkit.platforms runs each where it runs and says what its C
library and standard streams make of the bytes). Every stream is generated
from one seed, printed at the start; replay a failure with --seed N or
KODRELL_SEED=N (CI=true uses a fixed seed). With --sample, COUNT of them
are played, drawn from the same seed with one of every kind at least (the
quick tier's share). Each run must end by itself
within a few seconds (plus the platform's own start-up), exit 0, write
nothing to standard error, and print the model's transcript byte for byte;
a run is stopped at its first line that differs, and the test after a
handful of failing streams (kodrell_toolkit.failfast).
Natively meant for the sanitizer build, where any memory or
undefined-behaviour fault shows on standard error, and which plays every
stream in `make test`; the quick tier, node and Wine play a sample (their
registration gives COUNT).
"""

import os
import random
import shlex
import sys
import unittest

from kodrell_toolkit import codes, failfast, generators, model, platforms, runner, seeds

PLATFORM = None
SEED = None
SAMPLE = None  # None: every stream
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


def honest(rng, t, draw_for):
    """What a truthful user holding a random code types, to the guesses that
    the generator `draw_for` gives at `t`."""
    return model.honest_script(rng.choice(codes.CODES), draw_for(t))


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


def all_streams(seed, draw_for=generators.glibc):
    """Every generated stream as (kind, clock second, bytes), in a fixed
    order so that one seed always gives the same list (the truthful scripts
    answer the guesses of the generator `draw_for`)."""
    rng = random.Random(seed)
    streams = []
    for _ in range(80):
        streams.append(("random bytes", clock(rng), random_bytes(rng)))
    for _ in range(40):
        streams.append(("sign runs", clock(rng), sign_runs(rng)))
    for _ in range(40):
        t = clock(rng)
        streams.append(("honest script", t, honest(rng, t, draw_for)))
    streams += [("1 MiB line", clock(rng), s) for s in huge_lines(rng)]
    streams += [("refused lines", clock(rng), s) for s in rejected_lines(rng)]
    # Every script above, cut at an arbitrary byte.
    streams += [("cut " + kind, t, s[:rng.randrange(len(s) + 1)])
                for kind, t, s in list(streams)]
    return streams


def sample(streams, count, seed):
    """The places of `count` streams drawn with `seed`: one of every kind
    first, then any."""
    rng = random.Random(seed)
    places = {}
    for index, (kind, _, _) in enumerate(streams):
        places.setdefault(kind, []).append(index)
    chosen = {rng.choice(indices) for indices in places.values()}
    rest = [index for index in range(len(streams)) if index not in chosen]
    chosen.update(rng.sample(rest, max(0, min(count - len(chosen), len(rest)))))
    return sorted(chosen)


class HostileInput(unittest.TestCase, runner.TranscriptAssertions, failfast.Cases):
    def test_streams_end_cleanly_as_the_model_predicts(self):
        streams = all_streams(SEED, PLATFORM.draw)
        places = range(len(streams)) if SAMPLE is None else sample(streams, SAMPLE, SEED)
        print("%d of %d streams" % (len(places), len(streams)), flush=True)
        for index in self.each(places):
            kind, t, stdin = streams[index]
            with self.subTest(seed=SEED, stream=index, kind=kind, clock=t, size=len(stdin)):
                expected, expected_status = PLATFORM.expect(stdin, t)
                self.assertEqual(expected_status, 0)
                result = PLATFORM.run(stdin, t, timeout=TIMEOUT,
                                      out_limit=len(expected) + 4096, expected=expected)
                self.assertSameGame(result, expected, expected_status)


def main():
    global PLATFORM, SEED, SAMPLE
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    build = os.path.abspath(args.pop(0))
    PLATFORM = platforms.for_program(build)
    given = None
    if "--seed" in args:
        at = args.index("--seed")
        given = args[at + 1]
        del args[at:at + 2]
    chosen = []  # how many streams, as given
    if "--sample" in args:
        at = args.index("--sample")
        chosen = args[at:at + 2]
        SAMPLE = int(chosen[1])
        del args[at:at + 2]
    replay = seeds.script_words(__file__, [build] + chosen, launcher=shlex.split(PLATFORM.launcher))
    SEED = seeds.choose("hostile input (%s)" % PLATFORM.name, given, replay)
    failfast.main(argv=[sys.argv[0]] + args, verbosity=2)


if __name__ == "__main__":
    main()
