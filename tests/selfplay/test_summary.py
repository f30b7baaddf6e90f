"""A frozen-clock self-play run's summary against the games it played.

Usage: python3 test_summary.py SELFPLAY GAME CSV [SAMPLE] [unittest options]

Runs kodrell-selfplay with --frozen-clock over every secret, or over SAMPLE
secrets spread evenly over all codes, writing CSV. Then every figure of the
summary (how the games ended, the games solved, the mean, the maximum,
the games within seven and the histogram) must be what the CSV's
games give; each game's clock must be its own second, SEED plus its
secret's place among all codes. With SAMPLE the model also predicts every
game (its end and reported number, from the seed alone), and the CSV and
the summary must agree with it. Every game of a full run is checked against
the model by the tool itself.
"""

import collections
import csv
import re
import subprocess
import sys
import unittest

from kodrell_toolkit import codes, generators, model, player

SELFPLAY = GAME = CSV = None
SAMPLE = None  # None: every secret
MODEL_DIFFERS = "model_differs"
ENDS = {**player.DESCRIPTIONS, MODEL_DIFFERS: "differs from the model"}
REPORT = re.compile(rb"Computer: I found your code (\d{4}) in (\d+) guesses")


def figures(games, total):
    """The summary's figures, counted from (end, reported) pairs: total is the
    number of games the run set out to play."""
    solved = [reported for end, reported in games if end in player.SOLVED]
    counts = collections.Counter(solved)
    within = sum(1 for n in solved if n <= 7)
    return {
        "ends": {ENDS[end]: sum(1 for e, _ in games if e == end) for end in ENDS},
        "solved": len(solved),
        "mean": "%.3f" % (sum(solved) / len(solved)),
        "maximum": max(solved),
        "within seven": (within, total, "%.2f" % (100.0 * within / total)),
        "histogram": {n: (counts[n], "%.1f" % (100.0 * counts[n] / total))
                      for n in range(1, max(solved) + 1)},
    }


# (figure, how the summary prints it, what the matches give)
SUMMARY = [
    ("ends", r"^  (\S.*?) +(\d+)$",
     lambda found: {description: int(n) for description, n in found}),
    ("solved", r"^Guesses needed, as the game reports them \((\d+) games solved\)$",
     lambda found: int(found[0])),
    ("mean", r"^  mean (\S+)   median", lambda found: found[0]),
    ("maximum", r"   maximum (\d+)$", lambda found: int(found[0])),
    ("within seven", r"^  solved within the promised 7 steps: (\d+) of (\d+) games \((\S+)%\)$",
     lambda found: (int(found[0][0]), int(found[0][1]), found[0][2])),
    ("histogram", r"^  +(\d+)  #* +(\d+) +(\S+)%$",
     lambda found: {int(n): (int(count), share) for n, count, share in found}),
]


def first_differences(got, expected, limit=5):
    """The first places where two lists of games differ, as (place, got,
    expected), and their lengths when those differ: short, where a diff of
    two lists of thousands would take minutes."""
    found = [(i, g, e) for i, (g, e) in enumerate(zip(got, expected)) if g != e][:limit]
    if len(got) != len(expected):
        found.append(("lengths", len(got), len(expected)))
    return found


def read_summary(stdout):
    ends, rest = stdout.split("\nHow the games ended\n", 1)[1].split("\n\n", 1)
    sections = {"ends": ends}
    got = {}
    for figure, pattern, value in SUMMARY:
        found = re.findall(pattern, sections.get(figure, rest), re.M)
        got[figure] = value(found) if found else None
    return got


def predicted(secret, seed):
    """(end, reported) of the honest game for `secret` as the model plays it
    under the clock second SEED plus the secret's place among all codes."""
    draw = generators.glibc(seed + codes.CODES.index(secret))
    script = model.honest_script(secret, draw)
    output, _ = model.play(script, draw)
    report = REPORT.search(output)
    if output.endswith(model.TEN_TURN_CLOSING):
        return player.TEN_TURNS, 0
    if not report or report.group(1).decode() != secret:
        raise AssertionError("the model's honest game for %s names no secret" % secret)
    answers = script.split(b"\n")[:-2]  # each answer, then the key press
    return (player.FOUND if answers[-1] == b"++++" else player.NAMED), int(report.group(2))


class Summary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sample = [] if SAMPLE is None else ["--sample", str(SAMPLE)]
        run = subprocess.run([sys.executable, SELFPLAY, "--game", GAME, "--frozen-clock",
                              "--csv", CSV] + sample, capture_output=True, text=True)
        print(run.stdout + run.stderr, flush=True)
        cls.selfplay, cls.seed = run, int(re.search(r"seed: (\d+)", run.stdout).group(1))
        with open(CSV, newline="") as f:
            cls.rows = list(csv.DictReader(f))
        n = SAMPLE or len(codes.CODES)
        cls.secrets = [codes.CODES[i * len(codes.CODES) // n] for i in range(n)]

    def test_every_game_solved_and_listed(self):
        self.assertEqual(self.selfplay.returncode, 0)
        self.assertEqual(first_differences([row["secret"] for row in self.rows], self.secrets),
                         [])

    def test_each_game_has_its_own_clock_second(self):
        self.assertEqual(first_differences([int(row["clock"]) for row in self.rows],
                                           [self.seed + codes.CODES.index(s)
                                            for s in self.secrets]), [])

    def test_the_summary_tells_what_was_played(self):
        played = {"the CSV": [(row["end"], int(row["reported"])) for row in self.rows]}
        if SAMPLE is not None:
            played["the model"] = [predicted(secret, self.seed) for secret in self.secrets]
            self.assertEqual(first_differences(played["the CSV"], played["the model"]), [])
        summary = read_summary(self.selfplay.stdout)
        for source, games in played.items():
            expected = figures(games, len(self.secrets))
            for figure, _, _ in SUMMARY:
                with self.subTest(figure=figure, against=source):
                    self.assertEqual(summary[figure], expected[figure])


if __name__ == "__main__":
    SELFPLAY, GAME, CSV = sys.argv[1:4]
    args = sys.argv[4:]
    if args[:1] and args[0].isdigit():
        SAMPLE, args = int(args[0]), args[1:]
    unittest.main(argv=sys.argv[:1] + args)
