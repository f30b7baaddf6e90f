"""The honest user of kodrell-selfplay (kodrell_toolkit.player) and the
scoring it relies on: its feedback must be the true one, and it must read
every end of a game right, however the game's output is split.

Usage: python3 test_player.py [unittest options]
"""

import collections
import unittest

from kodrell_toolkit import codes, model, player
from kodrell_toolkit.player import Player


class Scoring(unittest.TestCase):
    def test_hand_worked_cases(self):
        cases = [("1234", "1234", "++++"), ("1234", "5678", ""), ("1234", "4321", "----"),
                 ("1234", "1243", "++--"), ("1234", "1567", "+"), ("1234", "5671", "-"),
                 ("1234", "1352", "+--"), ("1234", "1235", "+++"), ("1234", "2135", "+--"),
                 ("9876", "6789", "----"), ("1023", "3201", "----"), ("1023", "1320", "++--")]
        for secret, guess, line in cases:
            with self.subTest(secret=secret, guess=guess):
                self.assertEqual(codes.score(secret, guess), line)

    def test_all_codes_split_as_the_rules_say(self):
        # Worked out from the rules: to the guess 1023, the 360 codes made of
        # 4 to 9 answer nothing, 5 swaps of two digits answer "++--" (the
        # sixth starts with 0), 6 answer "----", 24 answer "+++"; the
        # fourteen lines cover all.
        self.assertEqual((len(codes.CODES), codes.CODES[0], codes.CODES[-1]),
                         (4536, "1023", "9876"))
        lines = collections.Counter(codes.score(code, "1023") for code in codes.CODES)
        self.assertEqual((lines[""], lines["++--"], lines["----"], lines["+++"], lines["++++"]),
                         (360, 5, 6, 24, 1))
        self.assertEqual(sorted(lines), sorted(codes.ANSWERS))

    def test_the_sweep_keeps_exactly_the_codes_that_score_the_line(self):
        # codes.fitting counts on bit sets; score is the reference. Every
        # answer to guesses spread over all codes, and to a code left after
        # one answer (the codes kept in the order given).
        for guess in codes.CODES[::101] + ["9876"]:
            lines = [codes.score(code, guess) for code in codes.CODES]
            for line in codes.ANSWERS:
                with self.subTest(guess=guess, line=line):
                    self.assertEqual(codes.fitting(codes.CODES, guess, line),
                                     [c for c, got in zip(codes.CODES, lines) if got == line])
        left = list(reversed(codes.fitting(codes.CODES, "1023", "+-")))
        for line in codes.ANSWERS:
            self.assertEqual(codes.fitting(left, "5012", line),
                             [c for c in left if codes.score(c, "5012") == line])

    def test_codes_are_four_different_digits_not_starting_with_zero(self):
        for text in ("1023", "9876", "5012"):
            self.assertTrue(codes.is_code(text), text)
        for text in ("0123", "1123", "1231", "123", "12345", "12a4", "", "xxxx", "12\u00b24"):
            self.assertFalse(codes.is_code(text), text)


def announce(number, out_of, code):
    return (b"\n" if number > 1 else b"") + (
        b"Computer: My %d. guess out of %d feasible solution is: %s\n" % (number, out_of, code)
        + model.PROMPT)


REPORT = b"Computer: I found your code %s in %d guesses. Can you beat me?\n"
RULES = model.RULES_TEXT
COUNT_TWO = (b"Computer: There is 2 feasible solution left\n"
             b"\nHere is a list of possible solutions: \n1234|1243|")

# (name, secret, the game's output, end, what the user types, reported, guesses)
DIALOGUES = [
    ("win at once", "1234",
     RULES + announce(1, 4536, b"1234") + REPORT % (b"1234", 1) + model.CLOSING,
     player.FOUND, b"++++\n\n", 1, 1),
    ("win after a list", "1243",
     RULES + announce(1, 4536, b"5678") + COUNT_TWO + announce(2, 2, b"1243")
     + REPORT % (b"1243", 2) + model.CLOSING,
     player.FOUND, b"\n++++\n\n", 2, 2),
    # The single-candidate report counts one more than the guesses announced.
    ("named by elimination", "1234",
     RULES + announce(1, 4536, b"1243") + announce(2, 2, b"5678") + REPORT % (b"1234", 3)
     + model.CLOSING,
     player.NAMED, b"++--\n\n\n", 3, 2),
    ("win miscounted", "1234",
     RULES + announce(1, 4536, b"5678") + COUNT_TWO + announce(2, 2, b"1234")
     + REPORT % (b"1234", 3) + model.CLOSING,
     player.GARBLED, b"\n++++\n", 3, 2),
    ("wrong code named", "1234",
     RULES + announce(1, 4536, b"1243") + REPORT % (b"1243", 2) + model.CLOSING,
     player.WRONG_CODE, b"++--\n\n", 2, 1),
    ("no code left", "1234",
     RULES + announce(1, 4536, b"5678") + model.NO_CANDIDATE + model.CLOSING,
     player.NO_SOLUTION, b"\n\n", 0, 1),
    ("liar", "1234",
     RULES + announce(1, 4536, b"1324") + model.LIAR + model.CLOSING,
     player.LIAR_REPORT, b"++--\n\n", 0, 1),
    ("ten turns", "1234",
     RULES + announce(1, 4536, b"5678") + model.TEN_TURN_CLOSING,
     player.TEN_TURNS, b"\n\n", 0, 1),
    ("feedback rejected", "1234",
     RULES + announce(1, 4536, b"5678") + model.REJECTION + model.PROMPT,
     player.GARBLED, b"\n", 0, 1),
    ("guess numbers skip", "1234",
     RULES + announce(1, 4536, b"5678") + announce(3, 9, b"1243"),
     player.GARBLED, b"\n", 0, 1),
    ("guess is no code", "1234", RULES + announce(1, 4536, b"xxxx"), player.GARBLED, b"", 0, 0),
    ("two prompts for one guess", "1234",
     RULES + announce(1, 4536, b"5678") + model.PROMPT, player.GARBLED, b"\n", 0, 1),
    ("closing without report", "1234",
     RULES + announce(1, 4536, b"5678") + model.CLOSING, player.GARBLED, b"\n", 0, 1),
    ("a flood without newline", "1234",
     RULES + announce(1, 4536, b"5678") + b"x" * (player.MAX_LINE + 1), player.GARBLED, b"\n",
     0, 1),
]


class HonestPlayer(unittest.TestCase):
    def test_reads_every_end_of_a_game(self):
        """Every dialogue fed whole and then one byte at a time: a prompt or a
        report cut across two reads must read the same. Once the dialogue is
        garbled the user types nothing more."""
        for name, secret, output, end, typed, reported, guesses in DIALOGUES:
            for bytewise in (False, True):
                with self.subTest(name, bytewise=bytewise):
                    user = Player(secret)
                    if bytewise:
                        got = b"".join(user.take(output[i:i + 1]) for i in range(len(output)))
                    else:
                        got = user.take(output)
                    self.assertEqual((user.end, got, user.reported, user.guesses),
                                     (end, typed, reported, guesses), user.trouble)

    def test_waits_while_the_game_is_still_talking(self):
        user = Player("1234")
        self.assertEqual(user.take(RULES + announce(1, 4536, b"5678") + COUNT_TWO), b"\n")
        self.assertIsNone(user.end)
        self.assertEqual(user.take(b"\nComputer: My 2. guess out of 2 feasible solution is: 12"),
                         b"")
        self.assertEqual(user.take(b"34\nMake a feedback"), b"")
        self.assertEqual(user.take(b": "), b"++++\n")
        self.assertIsNone(user.end)

    def test_answers_what_the_model_expects(self):
        """Fed the model's own output for an honest game, the player types
        exactly the model's honest script and names the secret."""
        for secret, draw in (("5012", 0), ("9876", 12345), ("1023", 2 ** 30 + 7)):
            with self.subTest(secret=secret, draw=draw):
                script = model.honest_script(secret, draw)
                output, _ = model.play(script, draw)
                user = Player(secret)
                self.assertEqual(user.take(output), script)
                self.assertEqual(user.guessed[-1] if user.end == player.FOUND else user.named,
                                 secret)
                self.assertEqual(len(user.guessed), user.guesses)
                self.assertIn(user.end, player.SOLVED)
                self.assertEqual(user.named, secret)


if __name__ == "__main__":
    unittest.main()
