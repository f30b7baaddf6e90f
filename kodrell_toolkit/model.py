"""An independent model of the Kodrell game.

The game strikes candidates with fixed lists of table sweeps per feedback
pattern. This model instead scores every candidate directly (count the
digits in place, count the shared digits) and keeps the ones whose score
reads like the user's line. Both must print the same bytes.

It also copies how the game reads its input: whole lines, the dropped
carriage return, end of input, the final key press. Under a frozen clock
every draw of a game is one value (see generators), which `play` takes.
"""

from .codes import ANSWERS, CODES, fitting, score
from . import generators

RULES_TEXT = (
    b"Welcome to the Kodrell solver. I solve your code in\n"
    b"7 or less steps. Hold a 4 digit code not starting with\n"
    b"0. Repeating numbers are not allowed.\n"
    b"You have to give feedback to my guess\n"
    b"a + means correct position correct number\n"
    b"a - means wrong position correct number\n"
    b"Possible feedback is as follows:\n"
    b"[ ]\n[-]\n[--]\n[---]\n[----]\n[+]\n[++]\n[+++]\n"
    b"[+-]\n[+--]\n[+---]\n[++-]\n[++--]\n[++++]\n"
    b"\nGood luck!\n"
    b"\n"
)
PROMPT = b"Make a feedback: "
REJECTION = b"Please Enter a valid feedback\n"
CLOSING = b"\nPress [Enter] to exit\n"
TEN_TURN_CLOSING = b"\nPress [enter] to exit game..."
LIAR = b"Computer: You liar! This is not possible. Rerun the program again and play legit\n"
NO_CANDIDATE = b"Computer: There is no feasible solution\n"
# The lines of a turn, with the numbers (%d) and the code (%s) they show.
GUESS = b"Computer: My %d. guess out of %d feasible solution is: %s\n"
COUNT = b"Computer: There is %d feasible solution left\n"
LISTING = b"\nHere is a list of possible solutions: \n"
WIN = b"Computer: I found your code %s in %d guesses. Can you beat me?\n"


def win_report(code, number):
    return WIN % (code.encode(), number)


class _Ended(Exception):
    """The process ends (exit inside a turn, or return from main)."""


class _Game:
    def __init__(self, stdin, draw, first_guess_number):
        self.data = bytes(stdin)
        self.pos = 0
        self.eof = False
        self.fail = False
        self.out = bytearray()
        self.draw = draw
        self.guess_count = first_guess_number
        self.live = list(CODES)
        self.current = "1023"
        self.feedback = b"xxxx"

    # --- standard input, as std::getline on std::cin and getchar share it ---

    def getline(self):
        if self.eof or self.fail:
            # The sentry fails: the target string is left as it was.
            self.fail = True
            return
        if self.pos >= len(self.data):
            self.feedback = b""
            self.eof = self.fail = True
            return
        end = self.data.find(b"\n", self.pos)
        if end < 0:
            self.feedback = self.data[self.pos:]
            self.pos = len(self.data)
            self.eof = True
        else:
            self.feedback = self.data[self.pos:end]
            self.pos = end + 1

    def getchar(self):
        if self.pos < len(self.data):
            self.pos += 1

    def closing_sequence(self):
        self.out += CLOSING
        self.getchar()
        raise _Ended

    # --- the turn ---

    def guess(self):
        n = self.guess_count
        if n == 1:
            self.current = CODES[self.draw % len(CODES)]
            self.out += GUESS % (1, len(CODES), self.current.encode())
            self.guess_count += 1
            return
        count = len(self.live)
        if count == 0:
            self.out += NO_CANDIDATE
            self.closing_sequence()
        if count == 1:
            self.out += win_report(self.live[0], n)
            self.closing_sequence()
        self.out += COUNT % count
        self.out += LISTING
        rows = [self.live[i:i + 15] for i in range(0, count, 15)]
        self.out += b"\n".join("".join(c + "|" for c in row).encode() for row in rows)
        if count % 15 == 0:
            self.out += b"\n"
        self.current = self.live[self.draw % count]
        self.out += b"\n" + GUESS % (n, count, self.current.encode())
        self.guess_count += 1

    def get_feedback(self):
        while True:
            self.out += PROMPT
            self.getline()
            if self.feedback.endswith(b"\r"):
                self.feedback = self.feedback[:-1]
            line = self.feedback
            if len(line) <= 4 and (line == b"" or b"+" in line or b"-" in line):
                return
            self.out += REJECTION
            if self.eof or self.fail:
                self.closing_sequence()

    def update(self):
        try:
            line = self.feedback.decode("ascii")
        except UnicodeDecodeError:
            line = None
        if line == "++++":
            self.guess_count -= 1
            self.out += win_report(self.current, self.guess_count)
            self.closing_sequence()
        if line not in ANSWERS:
            self.out += LIAR
            self.closing_sequence()
        self.live = fitting(self.live, self.current, line)

    def run(self):
        self.out += RULES_TEXT
        try:
            while self.guess_count <= 10:
                self.guess()
                self.get_feedback()
                self.update()
            self.out += TEN_TURN_CLOSING
            self.getchar()
        except _Ended:
            pass
        return bytes(self.out), 0


def play(stdin, draw, first_guess_number=1):
    """Expected (stdout, exit status) of the game fed `stdin`, which then
    ends, when every rand() returns `draw` and guess_count starts at
    `first_guess_number`."""
    return _Game(stdin, draw, first_guess_number).run()


def honest_script(secret, draw, slip=None):
    """What a user holding `secret` types: the true answer to every guess,
    then one Enter for the final key press. With `slip` (a guess number and
    a line), that guess is answered with that line instead, and the guesses
    after it truly again."""
    lines = []
    live = list(CODES)
    for n in range(1, 11):
        if n > 1 and len(live) <= 1:
            break
        guess = CODES[draw % len(CODES)] if n == 1 else live[draw % len(live)]
        answer = slip[1] if slip and slip[0] == n else score(secret, guess)
        lines.append(answer)
        if answer == "++++" or answer not in ANSWERS:
            break
        live = fitting(live, guess, answer)
    return "".join(line + "\n" for line in lines).encode() + b"\n"


class _RecordingGame(_Game):
    """The game that notes each turn as it is played (see `turns`)."""

    def __init__(self, *args):
        super().__init__(*args)
        self.turns = []
        self.end = None
        self.reads = []

    def getline(self):
        super().getline()
        line = self.feedback
        self.reads.append((line[:-1] if line.endswith(b"\r") else line).decode("latin-1"))

    def guess(self):
        n, live = self.guess_count, len(self.live)
        if n > 1 and live <= 1:
            self.end = {"kind": "found", "code": self.live[0], "guesses": n} if live else {"kind": "none"}
        super().guess()
        self.turns.append({"number": n, "guess": self.current,
                           "outOf": len(CODES) if n == 1 else live,
                           "rejected": [], "answer": None, "left": None})

    def get_feedback(self):
        self.reads = []
        try:
            super().get_feedback()
        except _Ended:
            self.turns[-1]["rejected"] = self.reads
            self.end = {"kind": "input"}
            raise
        self.turns[-1]["rejected"], self.turns[-1]["answer"] = self.reads[:-1], self.reads[-1]

    def update(self):
        turn = self.turns[-1]
        if turn["answer"] in ANSWERS:
            turn["left"] = len(fitting(self.live, self.current, turn["answer"]))
        self.end = ({"kind": "win", "code": self.current, "guesses": self.guess_count - 1}
                    if turn["answer"] == "++++" else
                    {"kind": "liar"} if turn["answer"] not in ANSWERS else None)
        super().update()

    def run(self):
        result = super().run()
        if self.end is None:
            self.end = {"kind": "ten"}
        return result


def turns(stdin, draw, first_guess_number=1):
    """The game of `play` as its turns and its end: ([{number, guess,
    outOf (the codes it was picked from), rejected (the lines asked for
    again), answer (the line taken), left (the codes that fit it and every
    answer before; None after a lie)}], {kind, and code and guesses as the
    game says them}), kind "win", "found" (one code left), "none", "liar",
    "ten" (ten turns ended) or "input" (the input ended on a refused line)."""
    game = _RecordingGame(stdin, draw, first_guess_number)
    game.run()
    return game.turns, game.end


def time_with_first_guess(code, start=1600000000, draw_for=generators.glibc):
    """The first clock second from `start` on whose draw makes `code` guess 1."""
    slot = CODES.index(code)
    t = start
    while draw_for(t) % len(CODES) != slot:
        t += 1
    return t


def single_code_left_game(draw_for=generators.glibc):
    """A game in which guess 3 names the one code left: the clock second that
    makes 1023 guess 1, the second guess after "----", and a code whose answer
    to that guess no other code left would give. Returns (t, second, target,
    answer to the second guess)."""
    t = time_with_first_guess("1023", draw_for=draw_for)
    draw = draw_for(t)
    left = fitting(CODES, "1023", "----")
    second = left[draw % len(left)]
    answers = [score(c, second) for c in left]
    target = next(c for c, a in zip(left, answers)
                  if c != second and answers.count(a) == 1)
    return t, second, target, score(target, second)


class _EchoingGame(_Game):
    """The game on a terminal that echoes what is typed (canonical mode):
    every line the game takes shows right where it was read, and so does
    the final key press. `reads` holds where on the screen each read of
    the game's starts: where it waits for the next line typed."""

    def __init__(self, *args):
        super().__init__(*args)
        self.reads = []

    def getline(self):
        start, reading = self.pos, not (self.eof or self.fail)
        self.reads.append(len(self.out))
        super().getline()
        if reading:
            self.out += self.data[start:self.pos]

    def getchar(self):
        self.reads.append(len(self.out))
        self.out += self.data[self.pos:self.pos + 1]
        super().getchar()


def play_on_terminal(stdin, draw, first_guess_number=1):
    """Like `play`, but the text a terminal shows when a person types
    `stdin` one line at a time, each after the game asks for it."""
    return _EchoingGame(stdin, draw, first_guess_number).run()


def screen_and_reads(stdin, draw, first_guess_number=1):
    """The screen of `play_on_terminal` and where on it the game reads:
    the first read waits for the first line typed, and so on."""
    game = _EchoingGame(stdin, draw, first_guess_number)
    screen, _ = game.run()
    return screen, game.reads
