"""The end after the tenth turn, reached without play.

Usage: python3 test_ten_turns.py PATH/TO/kodrell_ten_turns [unittest options]

The driver runs the game's main() with the guess counter set in advance; the
clock is frozen so the model knows every guess.
"""

import os
import sys
import unittest

import pexpect

from kodrell_toolkit import generators, model, runner

DRIVER = None
T = 1609459200


def run_driver(stdin, first_guess_number):
    result = runner.run_game([DRIVER, str(first_guess_number)], stdin, T)
    assert result.killed is None, result.killed
    return result.stdout, result.stderr, result.status


class TenTurnEnd(unittest.TestCase):
    def test_closing_prompt_after_the_tenth_turn(self):
        table = [
            (10, b"--\n\n"),          # one accepted line, then the key press
            (10, b""),                # input ends: an empty line, no key
            (10, b"xxxxx\n+\r\n"),    # a rejection first
            (9, b"-\n--\n\n"),        # the last two turns
            (11, b"\n"),              # no turn at all
        ]
        for first, stdin in table:
            with self.subTest(first=first, stdin=stdin):
                out, err, status = run_driver(stdin, first)
                self.assertEqual(err, b"")
                self.assertEqual((out, status),
                                 model.play(stdin, generators.glibc(T), first_guess_number=first))
                self.assertTrue(out.endswith(b"\nPress [enter] to exit game..."))
                self.assertNotIn(b"Press [Enter]", out)
                self.assertEqual(status, 0)
                self.assertEqual(out.count(b" guess out of "), 11 - first)

    def test_closing_prompt_waits_for_a_key_on_a_terminal(self):
        # Through a pipe the prompt looks the same whether or not the game
        # waits; on a terminal it must stand on screen while the game waits.
        child = pexpect.spawn(DRIVER, ["10"], env=runner.faketime_env(T), timeout=10)
        self.addCleanup(child.close, force=True)
        child.expect_exact(b"Make a feedback: ")
        child.sendline(b"--")
        child.expect_exact(b"\r\nPress [enter] to exit game...")
        with self.assertRaises(pexpect.TIMEOUT):
            child.expect(rb".", timeout=0.5)
        self.assertTrue(child.isalive())
        child.sendline(b"")
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual((child.exitstatus, child.signalstatus), (0, None))

    def test_tenth_turn_lists_the_whole_table(self):
        out, _, _ = run_driver(b"\n", 10)
        self.assertIn(b"Computer: There is 4536 feasible solution left\n"
                      b"\nHere is a list of possible solutions: \n"
                      b"1023|1024|1025|", out)
        # 4536 is not a multiple of 15: the announcement follows the short last line.
        self.assertIn(b"\n9871|9872|9873|9874|9875|9876|\n"
                      b"Computer: My 10. guess out of 4536 feasible solution is: ", out)

    def test_game_ending_in_the_tenth_turn_shows_no_closing_prompt(self):
        for stdin in (b"++++\n\n", b"-+\n\n"):
            with self.subTest(stdin=stdin):
                out, _, status = run_driver(stdin, 10)
                self.assertEqual((out, status), model.play(stdin, generators.glibc(T), 10))
                self.assertTrue(out.endswith(b"\nPress [Enter] to exit\n"))
        out, _, _ = run_driver(b"++++\n\n", 10)
        self.assertIn(b" in 10 guesses. Can you beat me?\n", out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_ten_turns.py PATH/TO/kodrell_ten_turns [unittest options]")
    DRIVER = os.path.abspath(sys.argv.pop(1))
    unittest.main()
