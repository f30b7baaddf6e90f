"""The replay lines that the seeded tests and tools print run as pasted.

Usage: python3 test_replay_lines.py PATH/TO/kodrell [unittest options]

Each command below is run as a local run is, picking a fresh seed; the
line it prints after "replay: " is then run through the shell from the
repository root, without this run's PYTHONPATH (seeds.run_pasted), and
must play the same seed to the same result.
"""

import os
import re
import subprocess
import sys
import unittest

from kodrell_toolkit import seeds

GAME = None
TESTS = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(os.path.dirname(TESTS), "tools")


def seeded_commands():
    """(name, argv) of commands that draw a seed; each passes on GAME."""
    return [
        ("hostile input", [sys.executable, os.path.join(TESTS, "test_hostile_input.py"), GAME,
                           "--sample", "12"]),
        ("self-play", [sys.executable, os.path.join(TOOLS, "selfplay.py"), "--game", GAME,
                       "--frozen-clock", "--sample", "5"]),
    ]


SEED_LINE = re.compile(r"^(.*) seed: (\d+) \((fresh|given)\); replay: (.*)$", re.M)


class ReplayLines(unittest.TestCase):
    def test_printed_line_replays_the_same_seed(self):
        env = {k: v for k, v in os.environ.items() if k not in ("CI", "KODRELL_SEED")}
        for name, argv in seeded_commands():
            with self.subTest(command=name):
                first = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=300)
                self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
                test, seed, why, line = SEED_LINE.search(first.stdout).groups()
                self.assertEqual(why, "fresh")
                self.assertTrue(line.startswith("KODRELL_SEED=%s " % seed), line)

                again = seeds.run_pasted(line)
                self.assertEqual(again.returncode, 0, line + "\n" + again.stdout + again.stderr)
                # The same test, the same seed, given now, and the same line.
                self.assertEqual(SEED_LINE.search(again.stdout).groups(),
                                 (test, seed, "given", line))
                # The rest of what it printed is the same too (self-play's
                # summary; the hostile test prints only its counts there).
                # The game is named there as given: here by its full path.
                rest = lambda out: SEED_LINE.sub("", out).replace(GAME, seeds.from_root(GAME))
                self.assertEqual(rest(again.stdout), rest(first.stdout))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[2])
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main()
