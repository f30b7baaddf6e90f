"""Two builds of the game play the same games, byte for byte.

Usage: python3 same_games.py GAME_A GAME_B [--seed N] [--streams COUNT]

Both are native builds (for example one with libstdc++ and one with
libc++): each stream is played by both under the same frozen clock, and
their standard output and exit status must be the same. The streams, drawn
from one seed (printed at the start, with the line that replays it), are
honest scripts for random codes, and lines of answers and near-answers in
any order: lies, contradictions, refused lines, and input that ends
anywhere. The test stops at the first stream that differs and shows where.
"""

import argparse
import concurrent.futures
import os
import random
import sys

from kodrell_toolkit import codes, generators, model, runner, seeds

DEFAULT_STREAMS = 3000
TIMEOUT = 10  # seconds a game; a healthy one takes a few milliseconds
NEAR_ANSWERS = ("+-+", "-+", " +", "+ ", "+++-", "xxxx", "", "+++++", "1234", "\r")


def stream(rng):
    """(clock second, input bytes) of one game."""
    t = rng.randrange(1_000_000_000, 2_000_000_000)
    if rng.random() < 0.4:
        data = model.honest_script(rng.choice(codes.CODES), generators.glibc(t))
    else:
        lines = [rng.choice(codes.ANSWERS + NEAR_ANSWERS) for _ in range(rng.randrange(1, 14))]
        data = "".join(line + "\n" for line in lines).encode()
    return t, data[:rng.randrange(len(data) + 1)] if rng.random() < 0.2 else data


def play(game, t, data):
    result = runner.run_game(game, data, t, timeout=TIMEOUT)
    if result.killed:
        raise AssertionError("%s: %s" % (game, result.killed))
    return result.stdout, result.status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("games", nargs=2, metavar="GAME")
    parser.add_argument("--seed")
    parser.add_argument("--streams", type=int, default=DEFAULT_STREAMS)
    options = parser.parse_args()
    games = [os.path.abspath(game) for game in options.games]
    replay = seeds.script_words(__file__, games + ["--streams", str(options.streams)])
    rng = random.Random(seeds.choose("same games", options.seed, replay))
    streams = [stream(rng) for _ in range(options.streams)]

    def both(index):
        t, data = streams[index]
        return index, [play(game, t, data) for game in games]

    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for index, (a, b) in pool.map(both, range(len(streams))):
            if a != b:
                t, data = streams[index]
                at = runner.diverges_at(a[0], b[0])
                print("FAIL: stream %d (clock %d, input %r): exit %d and %d; output differs at "
                      "byte %s:\n  %s: %r\n  %s: %r"
                      % (index, t, data[:200], a[1], b[1], at,
                         games[0], a[0][max(0, (at or 0) - 60):(at or 0) + 60],
                         games[1], b[0][max(0, (at or 0) - 60):(at or 0) + 60]))
                pool.shutdown(cancel_futures=True)
                return 1
    print("same games: %d streams, the same bytes and status from %s and %s"
          % (len(streams), *games))
    return 0


if __name__ == "__main__":
    sys.exit(main())
