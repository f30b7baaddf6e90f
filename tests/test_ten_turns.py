"""The end after the tenth turn, reached without play.

Usage: python3 test_ten_turns.py PATH/TO/kodrell_ten_turns [unittest options]

The driver runs the game's main() with the guess counter set in advance; the
clock is frozen so the model knows every guess, and every game is stopped
at its first line that differs from the model's.
"""

import os
import sys
import unittest

from kodrell_toolkit import failfast, generators, model, runner, terminal

DRIVER = None
T = 1609459200


class TenTurnEnd(unittest.TestCase, runner.TranscriptAssertions, failfast.Cases):
    def run_driver(self, stdin, first_guess_number):
        """The driver's game from guess `first_guess_number` on, fed
        `stdin`, against the model's; its standard output."""
        expected, status = model.play(stdin, generators.glibc(T), first_guess_number)
        result = runner.run_game([DRIVER, str(first_guess_number)], stdin, T, expected=expected)
        self.assertSameGame(result, expected, status)
        return result.stdout

    def test_closing_prompt_after_the_tenth_turn(self):
        table = [
            (10, b"--\n\n"),          # one accepted line, then the key press
            (10, b""),                # input ends: an empty line, no key
            (10, b"xxxxx\n+\r\n"),    # a rejection first
            (9, b"-\n--\n\n"),        # the last two turns
            (11, b"\n"),              # no turn at all
        ]
        for first, stdin in self.each(table):
            with self.subTest(first=first, stdin=stdin):
                out = self.run_driver(stdin, first)
                self.assertTrue(out.endswith(b"\nPress [enter] to exit game..."))
                self.assertNotIn(b"Press [Enter]", out)
                self.assertEqual(out.count(b" guess out of "), 11 - first)

    def test_closing_prompt_waits_for_a_key_on_a_terminal(self):
        # Through a pipe the prompt looks the same whether or not the game
        # waits; on a terminal it must stand on screen while the game waits.
        game = terminal.Game([DRIVER, "10"], b"--\n\n", T, first_guess_number=10)
        self.addCleanup(game.close)
        game.answer("--")
        game.wait_for("\r\nPress [enter] to exit game...")
        game.shows_nothing_more(0.5)
        game.finish()

    def test_tenth_turn_lists_the_whole_table(self):
        out = self.run_driver(b"\n", 10)
        self.assertShows(b"Computer: There is 4536 feasible solution left\n"
                         b"\nHere is a list of possible solutions: \n"
                         b"1023|1024|1025|", out)
        # 4536 is not a multiple of 15: the announcement follows the short last line.
        self.assertShows(b"\n9871|9872|9873|9874|9875|9876|\n"
                         b"Computer: My 10. guess out of 4536 feasible solution is: ", out)

    def test_game_ending_in_the_tenth_turn_shows_no_closing_prompt(self):
        for stdin in self.each((b"++++\n\n", b"-+\n\n")):
            with self.subTest(stdin=stdin):
                out = self.run_driver(stdin, 10)
                self.assertTrue(out.endswith(b"\nPress [Enter] to exit\n"))
                if stdin.startswith(b"++++"):
                    self.assertShows(b" in 10 guesses. Can you beat me?\n", out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_ten_turns.py PATH/TO/kodrell_ten_turns [unittest options]")
    DRIVER = os.path.abspath(sys.argv.pop(1))
    failfast.main()
