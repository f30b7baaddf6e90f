"""The game on a real terminal, driven as a person would through a pty.

Usage: python3 test_terminal.py PATH/TO/kodrell [unittest options]

Each game runs with the clock frozen by libfaketime, so its guesses are
known in advance, and its screen is followed against the model's as it
plays (kodrell_toolkit.terminal): a wait for a text fails as soon as the
screen leaves the model's or the game waits for input without it. Nothing
is typed before the text it answers is on screen.
"""

import os
import sys
import unittest

from kodrell_toolkit import codes, failfast, generators, model, terminal

BINARY = None
T = 1234567890
CLOSING_ON_SCREEN = "\r\n\r\nPress [Enter] to exit\r\n"


class Terminal(unittest.TestCase):
    def start(self, script, t=T):
        game = terminal.Game([BINARY], script, t)
        self.addCleanup(game.close)
        return game

    def expect_wait_then_enter(self, game):
        # The closing text is shown and the game waits for the key press.
        game.wait_for(CLOSING_ON_SCREEN)
        game.shows_nothing_more(0.5)
        game.finish()

    def test_rules_and_first_guess_before_the_prompt(self):
        game = self.start(b"")
        first = codes.CODES[generators.glibc(T) % len(codes.CODES)]
        game.wait_for("Welcome to the Kodrell solver. I solve your code in\r\n")
        game.wait_for("\r\nGood luck!\r\n\r\n"
                      "Computer: My 1. guess out of 4536 feasible solution is: %s\r\n"
                      "Make a feedback: " % first)
        game.shows_nothing_more(0.2)

    def test_rejected_line_brings_the_prompt_back(self):
        refused = ("xxxx", "[ ]", "+++++")
        game = self.start("".join(line + "\n" for line in refused + ("++++", "")).encode())
        for line in refused:
            game.answer(line)
            game.wait_for("Please Enter a valid feedback\r\n")
        game.answer("++++")
        game.wait_for("Computer: I found your code ")
        self.expect_wait_then_enter(game)

    def test_honest_game_to_the_win(self):
        secret = "6420"
        script = model.honest_script(secret, generators.glibc(T))
        lines = script.decode().split("\n")[:-2]
        self.assertEqual(lines[-1], "++++")
        game = self.start(script)
        for line in lines:
            game.answer(line)
        game.wait_for("Computer: I found your code %s in %d guesses. Can you beat me?"
                      % (secret, len(lines)))
        self.expect_wait_then_enter(game)

    def test_liar(self):
        game = self.start(b"-+\n\n")
        game.answer("-+")
        game.wait_for("Computer: You liar! This is not possible. "
                      "Rerun the program again and play legit")
        self.expect_wait_then_enter(game)

    def test_single_code_left(self):
        # 1023 answered "----" leaves its six rearrangements that move every
        # digit; answer guess 2 so that one of them alone fits.
        t, second, target, answer = model.single_code_left_game()
        game = self.start(b"----\n%s\n\n" % answer.encode(), t)
        game.answer("----")
        game.wait_for("Computer: My 2. guess out of 6 feasible solution is: " + second)
        game.answer(answer)
        game.wait_for("Computer: I found your code %s in 3 guesses. Can you beat me?" % target)
        self.expect_wait_then_enter(game)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_terminal.py PATH/TO/kodrell [unittest options]")
    BINARY = os.path.abspath(sys.argv.pop(1))
    failfast.main()
