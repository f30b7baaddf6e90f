"""The game on a real terminal, driven as a person would through a pty.

Usage: python3 test_terminal.py PATH/TO/kodrell [unittest options]

Each game runs with the clock frozen by libfaketime, so its guesses are
known in advance. Nothing is typed before the text it answers is on screen.
"""

import os
import sys
import unittest

import pexpect

from kodrell_toolkit import codes, generators, model, runner

BINARY = None
T = 1234567890
CLOSING_ON_SCREEN = "\r\n\r\nPress [Enter] to exit\r\n"


class Terminal(unittest.TestCase):
    def start(self, t=T):
        child = pexpect.spawn(BINARY, env=runner.faketime_env(t), timeout=10,
                              encoding="ascii", codec_errors="replace")
        self.addCleanup(child.close, force=True)
        return child

    def answer(self, child, line):
        """Type a line once the prompt stands on screen with nothing after it."""
        child.expect_exact("Make a feedback: ")
        self.assertEqual(child.buffer, "")
        child.sendline(line)
        child.expect_exact(line + "\r\n")  # the terminal's echo

    def expect_wait_then_enter(self, child):
        # The closing text is shown and the game waits for the key press.
        child.expect_exact(CLOSING_ON_SCREEN)
        with self.assertRaises(pexpect.TIMEOUT):
            child.expect(r".", timeout=0.5)
        self.assertTrue(child.isalive())
        child.sendline("")
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        self.assertIsNone(child.signalstatus)

    def test_rules_and_first_guess_before_the_prompt(self):
        child = self.start()
        first = codes.CODES[generators.glibc(T) % len(codes.CODES)]
        child.expect_exact("Welcome to the Kodrell solver. I solve your code in\r\n")
        child.expect_exact("\r\nGood luck!\r\n\r\n"
                           "Computer: My 1. guess out of 4536 feasible solution is: %s\r\n"
                           "Make a feedback: " % first)
        self.assertTrue(child.isalive())

    def test_rejected_line_brings_the_prompt_back(self):
        child = self.start()
        for line in ("xxxx", "[ ]", "+++++"):
            self.answer(child, line)
            child.expect_exact("Please Enter a valid feedback\r\n")
        self.answer(child, "++++")
        child.expect_exact("Computer: I found your code ")
        self.expect_wait_then_enter(child)

    def test_honest_game_to_the_win(self):
        draw = generators.glibc(T)
        secret = "6420"
        lines = model.honest_script(secret, draw).decode().split("\n")[:-2]
        self.assertEqual(lines[-1], "++++")
        child = self.start()
        for line in lines:
            self.answer(child, line)
        child.expect_exact("Computer: I found your code %s in %d guesses. Can you beat me?"
                           % (secret, len(lines)))
        self.expect_wait_then_enter(child)

    def test_liar(self):
        child = self.start()
        self.answer(child, "-+")
        child.expect_exact("Computer: You liar! This is not possible. "
                           "Rerun the program again and play legit")
        self.expect_wait_then_enter(child)

    def test_single_code_left(self):
        # 1023 answered "----" leaves its six rearrangements that move every
        # digit; answer guess 2 so that one of them alone fits.
        t, second, target, answer = model.single_code_left_game()
        child = self.start(t)
        self.answer(child, "----")
        child.expect_exact("Computer: My 2. guess out of 6 feasible solution is: " + second)
        self.answer(child, answer)
        child.expect_exact("Computer: I found your code %s in 3 guesses. Can you beat me?"
                           % target)
        self.expect_wait_then_enter(child)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_terminal.py PATH/TO/kodrell [unittest options]")
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
