"""An honest user of the game: reads what the game writes, answers each
guess with the true feedback for its secret, and tells how the game ended.

It knows nothing of processes: the caller feeds it the game's output, in
pieces split anywhere, and types what `take` returns.

    user = Player("5012")
    typed = user.take(chunk)          # b"" while the game is still talking
    ...
    user.end, user.guesses, user.guessed, user.reported, user.named, user.trouble
"""

import re

from .codes import is_code, score
from .model import CLOSING, LIAR, NO_CANDIDATE, PROMPT, REJECTION, TEN_TURN_CLOSING

# How a game can end, in the order a summary lists them. The player itself
# sees the first six and "garbled"; whoever runs the process adds the others.
FOUND = "found"              # win report after the user answered "++++"
NAMED = "named"              # one code left, named without a "++++"
NO_SOLUTION = "no_solution"  # no code left
LIAR_REPORT = "liar"         # the game called an honest user a liar
TEN_TURNS = "ten_turns"      # ten guesses made, closing prompt shown
WRONG_CODE = "wrong_code"    # a report named a code other than the secret
BAD_EXIT = "bad_exit"        # the process exited non-zero or died of a signal
TIMEOUT = "timeout"          # no end within the time limit; killed
GARBLED = "garbled"          # output the user cannot follow, or exit without a report

DESCRIPTIONS = {
    FOUND: 'found by "++++"',
    NAMED: "named by elimination",
    NO_SOLUTION: "no feasible solution",
    LIAR_REPORT: "liar report",
    TEN_TURNS: "ten-turn end",
    WRONG_CODE: "wrong code named",
    BAD_EXIT: "non-zero exit",
    TIMEOUT: "no end in time (killed)",
    GARBLED: "garbled dialogue",
}
ENDS = tuple(DESCRIPTIONS)
SOLVED = (FOUND, NAMED)  # the two ends in which the game named the user's own secret

MAX_LINE = 64 * 1024  # no line of the game is this long; a flood must not eat memory

_GUESS = re.compile(rb"Computer: My (\d{1,6})\. guess out of \d+ feasible solution is: (.*)")
_REPORT = re.compile(
    rb"Computer: I found your code (.{4}) in (\d{1,6}) guesses\. Can you beat me\?")
_CLOSING_LINE = CLOSING.strip(b"\n")
# Like PROMPT, this ends without a newline: the game waits right after it.
_TEN_TURN_PROMPT = TEN_TURN_CLOSING.lstrip(b"\n")


class Player:
    def __init__(self, secret):
        self.secret = secret
        self.end = None         # None while the game goes on
        self.guesses = 0        # guesses the game announced
        self.guessed = []       # their codes, in order
        self.reported = 0       # the number a win report printed, 0 if none did
        self.named = ""         # the code a report named
        self.trouble = ""       # why the dialogue was garbled
        self._pending = b""     # output not yet understood: a line still open
        self._guess = None      # the last code announced
        self._answered = True
        self._answered_win = False

    def take(self, output):
        """Takes the next piece of the game's output; returns what the user
        types in answer (b"" for nothing). Once the dialogue is garbled the
        user stops listening."""
        if self.end == GARBLED:
            return b""
        pending = self._pending + output
        answer = b""
        at = 0
        while True:
            if pending.startswith(PROMPT, at):
                at += len(PROMPT)
                answer += self._feedback()
            elif pending.startswith(_TEN_TURN_PROMPT, at):
                at += len(_TEN_TURN_PROMPT)
                self._finish(TEN_TURNS)
                answer += b"\n"
            else:
                newline = pending.find(b"\n", at)
                if newline < 0:
                    if len(pending) - at > MAX_LINE:
                        self._garble("a line of over 64 KiB")
                    break
                answer += self._line(pending[at:newline])
                at = newline + 1
        self._pending = pending[at:]
        return answer

    def _finish(self, end):
        if self.end is None:
            self.end = end

    def _garble(self, why):
        if self.end is None:
            self.end = GARBLED
            self.trouble = why

    def _feedback(self):
        if self.end is not None:
            return b""
        if self._answered:
            self._garble("asked for feedback without a new guess")
            return b""
        line = score(self.secret, self._guess)
        self._answered = True
        self._answered_win = line == "++++"
        return line.encode() + b"\n"

    def _line(self, line):
        if line.startswith(b"Computer: My "):
            if self.end is None:
                self._announced(line)
            return b""
        if line.startswith(b"Computer: I found your code "):
            if self.end is None:
                self._report(line)
            return b""
        if line + b"\n" == NO_CANDIDATE:
            self._finish(NO_SOLUTION)
        elif line + b"\n" == LIAR:
            self._finish(LIAR_REPORT)
        elif line + b"\n" == REJECTION:
            self._garble("the game rejected the feedback")
        elif line == _CLOSING_LINE:
            if self.end is None:
                self._garble("closing prompt without a report")
            if self.end != GARBLED:
                return b"\n"  # the key press the game waits for
        return b""

    def _announced(self, line):
        match = _GUESS.fullmatch(line)
        if not match:
            self._garble("unreadable guess: %r" % line)
            return
        number, code = int(match.group(1)), match.group(2).decode("ascii", "replace")
        if not self._answered:
            self._garble("a new guess before the last was answered")
        elif number != self.guesses + 1:
            self._garble("guess numbered %d after %d guesses" % (number, self.guesses))
        elif not is_code(code):
            self._garble("a guess that is no code: %r" % code)
        else:
            self.guesses += 1
            self.guessed.append(code)
            self._guess = code
            self._answered = False

    def _report(self, line):
        match = _REPORT.fullmatch(line)
        code = match.group(1).decode("ascii", "replace") if match else ""
        if not match or not is_code(code):
            self._garble("unreadable report: %r" % line)
            return
        self.named, self.reported = code, int(match.group(2))
        # A win counts the guesses announced; naming the last code counts one more.
        expected = self.guesses if self._answered_win else self.guesses + 1
        if code != self.secret:
            self._finish(WRONG_CODE)
        elif self.reported != expected:
            self._garble("reported %d guesses, expected %d" % (self.reported, expected))
        else:
            self._finish(FOUND if self._answered_win else NAMED)
