"""What a full frozen-clock self-play run prints when the game is broken,
and that two runs under CI=true play the same games.

Usage: python3 test_failing_runs.py SELFPLAY GAME SHORT_SWEEP_GAME UNFLUSHED_GAME
  [unittest options]

SHORT_SWEEP_GAME has one position sweep of the "+" answer cut short;
UNFLUSHED_GAME writes its closing line without flushing it before the key
wait. Both are the real game with a fault of kodrell_toolkit/faults.py planted.
"""

import os
import re
import shlex
import subprocess
import sys
import unittest

from kodrell_toolkit import codes, seeds

SELFPLAY = GAME = SHORT_SWEEP = UNFLUSHED = None
JOBS = 2           # games at once, the same on any machine
MAX_FAILURES = 10  # failed games after which a run starts no more


def selfplay(*args):
    """Runs kodrell-selfplay as CI does (CI=true picks the fixed seed), JOBS
    games at a time, stopping after MAX_FAILURES failed games."""
    env = dict(os.environ, CI="true")
    env.pop("KODRELL_SEED", None)
    return subprocess.run([sys.executable, SELFPLAY, "--jobs", str(JOBS),
                           "--max-failures", str(MAX_FAILURES)] + list(args),
                          capture_output=True, text=True, env=env)


class FailingRuns(unittest.TestCase):
    def test_a_wrong_game_prints_a_replay_that_fails_the_same_way(self):
        run = selfplay("--game", SHORT_SWEEP, "--frozen-clock")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"differs from the model +[1-9]")
        # The first failed game, the first line where its output left the
        # model's, and the command that replays it.
        failed = re.search(r"^  (\d{4}): .*?(output differs at line .*(?:\n(?!    replay: ).*)*)\n"
                           r"    replay: (.*)$", run.stdout, re.M)
        self.assertIsNotNone(failed, run.stdout)
        secret, difference, command = failed.groups()
        replay = seeds.run_pasted(command)
        self.assertEqual(replay.returncode, 1, replay.stdout + replay.stderr)
        # The replay shows the game and fails at the same place the same way.
        self.assertIn("Make a feedback: ", replay.stdout)
        self.assertRegex(replay.stdout, r"(?m)^%s: " % secret)
        for line in difference.split("\n"):
            self.assertIn(line.strip(), replay.stdout)
        # The same replay against the healthy game passes: the fault is the game's.
        shown = lambda path: shlex.quote(seeds.from_root(os.path.abspath(path)))
        healthy = command.replace(shown(SHORT_SWEEP), shown(GAME))
        self.assertNotEqual(healthy, command)
        passed = seeds.run_pasted(healthy)
        self.assertEqual(passed.returncode, 0, passed.stdout + passed.stderr)

    def test_an_unflushed_closing_line_stops_the_full_run(self):
        """Every game hangs until it is killed (after 1 s here), so the run
        must stop after MAX_FAILURES of them: the games still being played
        then end too, at most one for each other job, and no other game is
        started."""
        run = selfplay("--game", UNFLUSHED, "--frozen-clock", "--timeout", "1")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        killed = int(re.search(r"(?m)^  no end in time \(killed\) +(\d+)$", run.stdout)[1])
        self.assertGreaterEqual(killed, MAX_FAILURES)
        self.assertLessEqual(killed, MAX_FAILURES + JOBS - 1)
        self.assertRegex(run.stdout, r"(?m)^  not played +%d +\(stopped after %d failed games\)$"
                         % (len(codes.CODES) - killed, MAX_FAILURES))
        # The note names the line that never arrived.
        self.assertRegex(run.stdout, r"(?m)^ +got +\d+  \(no such line\)\n"
                                     r" +expected +\d+  'Press \[Enter\] to exit'$")

    def test_two_runs_under_ci_play_the_same_games(self):
        runs = [selfplay("--game", GAME, "--frozen-clock", "--sample", "40") for _ in range(2)]
        for run in runs:
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("seed: %d (fixed under CI=true)" % seeds.CI_SEED, run.stdout)
        self.assertEqual(runs[0].stdout, runs[1].stdout)


if __name__ == "__main__":
    SELFPLAY, GAME, SHORT_SWEEP, UNFLUSHED = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
