"""Whole-game transcripts: the built game against the model, byte for byte.

Usage: python3 test_transcripts.py PATH/TO/kodrell [unittest options]
       python3 test_transcripts.py PATH/TO/kodrell.js [unittest options]
       with_wine.sh PREFIX SECONDS python3 test_transcripts.py PATH/TO/kodrell.exe

Every run freezes the clock (libfaketime; for the emscripten build, which
runs under node, a frozen Date.now), so every guess the game makes comes
from one known rand() value and the model can replay the game exactly. The
build's platform (kodrell_toolkit.platforms) says how its C library reads
the input and writes the output (on Windows: text mode), and every expected
text below passes through it.
"""

import itertools
import os
import random
import sys
import unittest

from kodrell_toolkit import cases, codes, failfast, model, platforms, runner

PLATFORM = None  # how the build under test runs, and its C library's generator
TIMES = cases.TIMES


class GameCase(unittest.TestCase, runner.TranscriptAssertions, failfast.Cases):
    def run_checked(self, stdin, t, timeout=10):
        return self.assertPlaysAsModel(PLATFORM, stdin, t, timeout)


def shown(text):
    """`text` as the game's output reaches the pipe on this platform."""
    return PLATFORM.shown_as(text)


class LiteralFacts(GameCase):
    """Facts checked on the game's output as written here, so that a
    misreading shared by the model and the game still shows (each game is
    first played against the model, which stops it where it differs)."""

    @classmethod
    def setUpClass(cls):
        cls.t1023 = model.time_with_first_guess("1023", draw_for=PLATFORM.draw)

    def run_game(self, stdin):
        return self.run_checked(stdin, self.t1023)

    def test_rules_text_and_first_guess(self):
        out = self.run_game(b"++++\n\n")
        self.assertTrue(out.startswith(shown(
            b"Welcome to the Kodrell solver. I solve your code in\n"
            b"7 or less steps. Hold a 4 digit code not starting with\n")))
        self.assertShows(shown(b"[ ]\n[-]\n"), out)
        self.assertShows(shown(b"[++++]\n\nGood luck!\n\n"
                               b"Computer: My 1. guess out of 4536 feasible solution is: 1023\n"
                               b"Make a feedback: "), out)
        self.assertTrue(out.endswith(shown(
            b"Make a feedback: Computer: I found your code 1023 in 1 guesses. "
            b"Can you beat me?\n\nPress [Enter] to exit\n")))

    def test_codes_left_after_first_answer(self):
        # (answer to 1023, codes left, their listing or None)
        table = [
            (b"", 360, None),
            (b"++--", 5, b"1032|1203|1320|2013|3021|"),
            (b"----", 6, b"2130|2301|2310|3102|3201|3210|"),
            (b"+++", 24, None),
        ]
        for line, left, listing in self.each(table):
            with self.subTest(line=line):
                out = self.run_game(line + b"\n")
                self.assertShows(shown(b"Make a feedback: Computer: There is %d feasible solution "
                                       b"left\n\nHere is a list of possible solutions: \n"
                                       % left), out)
                if listing is not None:
                    codes = sorted(listing.decode().strip("|").split("|"))
                    self.assertShows(shown(("|".join(codes) + "|\nComputer: My 2. guess out of %d"
                                            % left).encode()), out)

    def test_contradicting_answers_leave_no_code(self):
        # Two guesses share a digit only if the first answer allowed it; two
        # empty answers leave at most two digits, too few for a code.
        out = self.run_game(b"\n\n")
        self.assertTrue(out.endswith(shown(b"Computer: There is no feasible solution\n"
                                           b"\nPress [Enter] to exit\n")))


class HonestGames(GameCase):
    def test_honest_games_end_with_the_secret(self):
        rng = random.Random(2024)
        secrets = ["1023", "9876", "5012", "4789"] + rng.sample(codes.CODES, 6)
        games = [(t, secret) for t in TIMES
                 for secret in secrets + [codes.CODES[PLATFORM.draw(t) % len(codes.CODES)]]]
        for t, secret in self.each(games):
            with self.subTest(t=t, secret=secret):
                out = self.run_checked(model.honest_script(secret, PLATFORM.draw(t)), t)
                self.assertShows(b"Computer: I found your code %s in " % secret.encode(), out)
                self.assertTrue(out.endswith(shown(model.CLOSING)))

    def test_single_code_left_is_named(self):
        # Answer "----" to 1023, then answer guess 2 as a code whose answer no
        # other code left would give: one code stays and guess 3 names it.
        t, _, target, answer = model.single_code_left_game(draw_for=PLATFORM.draw)
        script = b"----\n" + answer.encode() + b"\n\n"
        out = self.run_checked(script, t)
        self.assertTrue(out.endswith(shown(
            b"Computer: I found your code %s in 3 guesses. Can you beat me?\n"
            b"\nPress [Enter] to exit\n" % target.encode())))


class BadAnswers(GameCase):
    def test_lies_end_the_game(self):
        t = TIMES[0]
        honest_first = model.honest_script("5678", PLATFORM.draw(t)).split(b"\n")[0]
        for lie, before in self.each(itertools.product(cases.LIES, (b"", honest_first + b"\n"))):
            with self.subTest(lie=lie, before=before):
                out = self.run_checked(before + lie + b"\n\n", t)
                self.assertTrue(out.endswith(shown(model.LIAR + model.CLOSING)))

    def test_rejected_lines_are_asked_again(self):
        t = TIMES[1]
        for line in self.each(cases.REFUSED):
            with self.subTest(line=line):
                out = self.run_checked(line + b"\n" + line + b"\n++++\n\n", t)
                self.assertEqual(out.count(shown(model.REJECTION + model.PROMPT)), 2)
                self.assertEqual(out.count(b"guess out of"), 1)

    def test_contradicting_answers_leave_no_code(self):
        for t in self.each(TIMES):
            with self.subTest(t=t):
                out = self.run_checked(b"\n\n\n", t)
                self.assertShows(shown(model.NO_CANDIDATE), out)


class EveryEndWaitsForAKey(GameCase):
    """Through a pipe, with the input kept open: the report and the closing
    text must arrive at once (flushed, not left in a buffer), and the game
    must then wait until a key is typed."""

    def test_closing_text_is_flushed_and_waits(self):
        if PLATFORM.name == "node":
            self.skipTest("the node runner hands over the whole input before the game starts")
        if not runner.SEES_READS:
            self.skipTest("this system does not show whether a game waits in a read")
        t, _, target, answer = model.single_code_left_game(draw_for=PLATFORM.draw)
        honest = model.honest_script("5678", PLATFORM.draw(TIMES[0]))[:-1]  # no key
        table = [
            ("win", honest, TIMES[0]),
            ("liar", b"-+\n", TIMES[0]),
            ("no code left", b"\n\n", TIMES[0]),
            ("one code left", b"----\n" + answer.encode() + b"\n", t),
            ("refused line, then end of input", None, TIMES[0]),
        ]
        for name, script, clock in self.each(table):
            with self.subTest(end=name):
                if script is None:
                    # Input ends on a refused line: nothing is left to wait for,
                    # and the game must end at once.
                    self.run_checked(b"xx", clock, timeout=3)
                    continue
                expected, _ = PLATFORM.expect(script + b"\n", clock)
                out, err, status, problem = PLATFORM.run_waiting(script, model.CLOSING, clock,
                                                                 expected=expected)
                if problem:
                    self.fail(problem)
                self.assertEqual((err, status), (b"", 0))
                self.assertSameTranscript(out, expected)


class EndOfInput(GameCase):
    def test_end_of_input(self):
        for t, stdin in self.each(itertools.product(TIMES[:2], cases.END_OF_INPUT)):
            with self.subTest(t=t, stdin=stdin):
                out = self.run_checked(stdin, t)
                self.assertTrue(out.endswith(shown(model.CLOSING))
                                or out.endswith(shown(model.TEN_TURN_CLOSING)))

    def test_rejected_line_at_end_of_input_closes(self):
        out = self.run_checked(b"--\nxx", TIMES[2])
        self.assertTrue(out.endswith(shown(b"Make a feedback: " + model.REJECTION
                                           + model.CLOSING)))


class CarriageReturns(GameCase):
    def test_crlf_script_plays_like_lf(self):
        for t in self.each(TIMES):
            script = model.honest_script("3947", PLATFORM.draw(t))
            with self.subTest(t=t):
                lf = self.run_checked(script, t)
                crlf = self.run_checked(script.replace(b"\n", b"\r\n"), t)
                self.assertSameTranscript(crlf, lf, "CR LF against LF")

    def test_carriage_returns_and_ctrl_z(self):
        t = TIMES[3]
        for stdin in self.each(cases.LINE_ENDS):
            with self.subTest(stdin=stdin):
                self.run_checked(stdin, t)
        # The game drops one CR: on Linux and in the browser the second stays
        # and makes a lie; Windows' text mode has folded CR LF before.
        two = b"+\r\r\n\n"
        folded = PLATFORM.read_as(two) != two
        self.assertEqual(shown(model.LIAR) in self.run_checked(two, t), not folded)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_transcripts.py PATH/TO/kodrell [unittest options]")
    PLATFORM = platforms.for_program(os.path.abspath(sys.argv.pop(1)))
    failfast.main()
