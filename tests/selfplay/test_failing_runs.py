"""What a full frozen-clock self-play run prints when the game is broken,
and that two runs under CI=true play the same games.

Usage: python3 test_failing_runs.py SELFPLAY GAME SHORT_SWEEP_GAME UNFLUSHED_GAME
  [unittest options]

SHORT_SWEEP_GAME has one position sweep of the "+" answer cut short;
UNFLUSHED_GAME writes its closing line without flushing it before the key
wait. Both are the real game with one line of its header changed.
"""

import os
import re
import shlex
import subprocess
import sys
import time
import unittest

SELFPLAY = GAME = SHORT_SWEEP = UNFLUSHED = None


def selfplay(*args):
    """Runs kodrell-selfplay as CI does: CI=true picks the fixed seed."""
    env = dict(os.environ, CI="true")
    env.pop("KODRELL_SEED", None)
    return subprocess.run([sys.executable, SELFPLAY] + list(args), capture_output=True,
                          text=True, env=env, timeout=100)


class FailingRuns(unittest.TestCase):
    def test_a_wrong_game_prints_a_replay_that_fails_the_same_way(self):
        run = selfplay("--game", SHORT_SWEEP, "--frozen-clock")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"differs from the model +[1-9]")
        # The first failed game, the first line where its output left the
        # model's, and the command that replays it.
        failed = re.search(r"^  (\d{4}): .*?(output differs at line .*\n.*\n.*)\n"
                           r"    replay: (.*)$", run.stdout, re.M)
        self.assertIsNotNone(failed, run.stdout)
        secret, difference, command = failed.groups()
        replay = subprocess.run(shlex.split(command), capture_output=True, text=True, timeout=30)
        self.assertEqual(replay.returncode, 1, replay.stdout + replay.stderr)
        # The replay shows the game and fails at the same place the same way.
        self.assertIn("Make a feedback: ", replay.stdout)
        self.assertRegex(replay.stdout, r"(?m)^%s: " % secret)
        for line in difference.split("\n"):
            self.assertIn(line.strip(), replay.stdout)
        # The same replay against the healthy game passes: the fault is the game's.
        healthy = command.replace(shlex.quote(os.path.abspath(SHORT_SWEEP)),
                                  shlex.quote(os.path.abspath(GAME)))
        self.assertNotEqual(healthy, command)
        passed = subprocess.run(shlex.split(healthy), capture_output=True, text=True, timeout=30)
        self.assertEqual(passed.returncode, 0, passed.stdout + passed.stderr)

    def test_an_unflushed_closing_line_fails_the_full_run_within_seconds(self):
        began = time.monotonic()
        run = selfplay("--game", UNFLUSHED, "--frozen-clock")
        seconds = time.monotonic() - began
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"(?m)no end in time \(killed\) +1\d$")
        self.assertRegex(run.stdout, r"not played +\d+ +\(stopped after 10 failed games\)")
        # The note names the line that never arrived.
        self.assertIn("expected b'Press [Enter] to exit'", run.stdout)
        self.assertLess(seconds, 60)

    def test_two_runs_under_ci_play_the_same_games(self):
        runs = [selfplay("--game", GAME, "--frozen-clock", "--sample", "40") for _ in range(2)]
        for run in runs:
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("seed: 20261215 (fixed under CI=true)", run.stdout)
        self.assertEqual(runs[0].stdout, runs[1].stdout)


if __name__ == "__main__":
    SELFPLAY, GAME, SHORT_SWEEP, UNFLUSHED = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
