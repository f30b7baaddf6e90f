"""Scripted games on Windows itself, against the model, without a frozen clock.

Usage: python msvc_games.py GAME TEN_TURNS_DRIVER

Run by the forge's Windows job on the MSVC build (preset msvc): a win, a
liar's line and the end after the tenth turn (the driver started at guess
10). Windows has no libfaketime, so the game seeds from the real clock: each
game starts at the beginning of a clock second, its input written for that
second's draw (the Windows C runtime's generator, generators.windows), and
its output must be the model's for that second, byte for byte, as text-mode
streams show it. A game that still ran across into the next second cannot
be predicted: it is counted and printed as skipped, and a run in which every
game was skipped fails.
"""

import os
import subprocess
import sys
import time

from kodrell_toolkit import generators, model, platforms, runner

TIMEOUT = 60  # seconds a game, process start on a busy machine included
START_WITHIN = 0.25  # a game starts in the first quarter of a clock second


def games():
    """(name, argv words after the program, first guess number, input for the
    draw, what the output must show) of each game."""
    return [
        ("win", [], 1, lambda draw: model.honest_script("5678", draw),
         lambda out: b"I found your code 5678 in " in out),
        ("liar", [], 1, lambda draw: b"-+\n\n", lambda out: model.LIAR in out),
        ("ten-turn end", ["10"], 10, lambda draw: b"--\n\n",
         lambda out: out.endswith(model.TEN_TURN_CLOSING)),
    ]


def start_of_a_second():
    """Waits for the clock to enter a new second early enough; returns it."""
    while True:
        now = time.time()
        if now % 1 < START_WITHIN:
            return int(now)
        time.sleep(1 - now % 1)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    game, driver = (os.path.abspath(program) for program in sys.argv[1:])
    failed = skipped = played = 0
    for name, words, first, script, shows in games():
        program = driver if words else game
        t = start_of_a_second()
        stdin = script(generators.windows(t))
        run = subprocess.run([program] + words, input=stdin, capture_output=True,
                             timeout=TIMEOUT)
        if int(time.time()) != t:
            skipped += 1
            print("skipped %s: the game ran into the next clock second, so its draws are "
                  "not known" % name)
            continue
        out, status = model.play(platforms.text_mode_input(stdin), generators.windows(t), first)
        expected = platforms.crlf(out)
        played += 1
        problems = []
        if run.stdout != expected:
            problems.append(runner.first_difference(run.stdout, expected))
        if (run.returncode, run.stderr) != (status, b""):
            problems.append("exit %d (expected %d), standard error %r"
                            % (run.returncode, status, run.stderr[:200]))
        if not shows(run.stdout.replace(b"\r\n", b"\n")):
            problems.append("not the %s the script is for" % name)
        if problems:
            failed += 1
            print("FAIL %s (clock %d): %s" % (name, t, "; ".join(problems)))
        else:
            print("ok %s (clock %d)" % (name, t))
    print("msvc games: %d played, %d failed, %d skipped" % (played, failed, skipped))
    return 1 if failed or not played else 0


if __name__ == "__main__":
    sys.exit(main())
