"""The tests that compare games with the model fail fast on a game gone wrong.

Usage: python3 test_fail_fast.py PATH/TO/faulty-kodrell [unittest options]

The game given has the fault first-guess-count of kodrell_toolkit/faults.py
planted: its counter is never raised after the first guess, so every game
it plays goes on printing guess lines without end. Each test that compares
games with the model must stop each game at its first differing line
(which it shows, briefly), stop after a handful of failing cases, and say
how many it did not run.
"""

import os
import re
import subprocess
import sys
import unittest

from kodrell_toolkit import failfast, seeds

TESTS = os.path.dirname(os.path.abspath(__file__))
GAME = None


class FailFast(unittest.TestCase):
    def test_a_looping_game_fails_each_test_after_a_few_short_reports(self):
        # (test, its command, whether a game of its first failing cases is
        # stopped: some hostile streams end this game by themselves)
        table = [
            ("transcripts", ["test_transcripts.py", GAME], True),
            ("terminal", ["test_terminal.py", GAME], True),
            ("hostile input sample", ["test_hostile_input.py", GAME, "--sample", "40",
                                      "--seed", str(seeds.CI_SEED)], False),
        ]
        for name, argv, stops in table:
            with self.subTest(test=name):
                run = subprocess.run([sys.executable, os.path.join(TESTS, argv[0])] + argv[1:],
                                     capture_output=True, text=True, timeout=120)
                out = run.stdout + run.stderr
                self.assertEqual(run.returncode, 1, out[-3000:])
                stopped = re.search(r"^Stopped after (\d+) failing cases; not run: (\d+) more "
                                    r"cases of \w+, and (\d+) more tests\.$", out, re.M)
                self.assertIsNotNone(stopped, out[-3000:])
                self.assertEqual(int(stopped[1]), failfast.LIMIT)
                # One short report a failure: the place, a few lines of each side.
                reports = re.findall(r"output differs at line \d+, column \d+ \((.*)\):\n"
                                     r"((?: .*\n)+)", out)
                self.assertEqual(len(reports), failfast.LIMIT, out[-3000:])
                for _, lines in reports:
                    self.assertLessEqual(lines.count("\n"), 8, lines)
                if stops:
                    self.assertIn("the game stopped there", [sizes for sizes, _ in reports])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_fail_fast.py PATH/TO/faulty-kodrell [unittest options]")
    GAME = os.path.abspath(sys.argv.pop(1))
    unittest.main()
