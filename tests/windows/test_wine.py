"""kodrell.exe under Wine: what only Windows has. The games every build
plays (tests/test_transcripts.py, tests/test_hostile_input.py) run on the .exe as
well; this adds the frozen clock reaching msvcrt, text-mode input against
its folded form, and a game on Wine's console.

Usage: with_wine.sh PREFIX SECONDS python3 test_wine.py PATH/TO/kodrell.exe

with_wine.sh provides the Wine prefix and its server. Every game runs with
the clock frozen by libfaketime, preloaded into the Wine process, so the
program's msvcrt draws generators.windows(t) for every guess. On Windows the
standard streams are in text mode: the game's "\\n" reaches the pipe as
"\\r\\n", and its input reaches it with every CR LF folded to LF and cut at
the first Ctrl-Z (0x1A) (platforms.text_mode_input and crlf). The model is
given the input as the game reads it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from kodrell_toolkit import codes, generators, model, platforms, runner
from kodrell_toolkit.cases import TIMES
from kodrell_toolkit.platforms import crlf

EXE = None
PLATFORM = None  # platforms.wine(EXE)


def first_guess(t):
    return codes.CODES[generators.windows(t) % len(codes.CODES)]


def run(stdin, t):
    return PLATFORM.run(stdin, t)


class WineGame(unittest.TestCase, runner.TranscriptAssertions):
    def run_checked(self, stdin, t):
        return self.assertPlaysAsModel(PLATFORM, stdin, t)


class Clock(WineGame):
    def test_frozen_clock_reaches_the_program(self):
        # If this fails, every other comparison here fails for the same reason.
        for t in TIMES:
            with self.subTest(t=t):
                self.assertNotEqual(generators.windows(t) % 4536, generators.glibc(t) % 4536)
                out = run(b"++++\n\n", t).stdout
                self.assertIn(b"Computer: My 1. guess out of 4536 feasible solution is: %s\r\n"
                              % first_guess(t).encode(), out,
                              "the frozen clock or msvcrt's rand() is not what the program sees")


class TextModeInput(WineGame):
    """What Windows' text-mode standard input does before the game reads."""

    def test_same_game_as_the_folded_input(self):
        # (input, input without CR LF or Ctrl-Z that the game must play
        # exactly like). CR LF becomes LF before the game drops its one CR,
        # so "++" CR CR LF is "++" (a lie on Linux); Ctrl-Z ends the input
        # wherever it stands. PAD, a refused line, puts the next line's
        # first byte at offset 4094.
        PAD = b"x" * 4093 + b"\n"
        table = [
            (b"++\r\r\n\n", b"++\n\n"),
            (b"++++\r\n\r\n", b"++++\n\n"),
            (b"--\n\x1a++++\n", b"--\n"),
            (b"--\r\n+\x1a\n", b"--\n+"),
            (b"xx\x1axx\n", b"xx"),
            (b"\x1a\n++++\n", b""),
            # The C runtime reads 4096 bytes at a time: the CR that ends the
            # first read stays (a CR follows), the next CR LF still folds.
            (PAD + b"+\r\r\n\n", PAD + b"+\n\n"),
        ]
        t = TIMES[3]
        for stdin, same_as in table:
            with self.subTest(stdin=stdin):
                out = self.run_checked(stdin, t)
                self.assertSameTranscript(out, run(same_as, t).stdout)
        self.assertNotIn(crlf(model.LIAR), self.run_checked(b"++\r\r\n\n", t))


class Tmux:
    """A private tmux server holding one game in a wide window."""

    def __init__(self, argv, width=132):
        self.dir = tempfile.mkdtemp(prefix="kodrell-tmux-")
        self.base = ["tmux", "-f", "/dev/null", "-S", os.path.join(self.dir, "socket")]
        subprocess.run(self.base + ["new-session", "-d", "-s", "game", "-x", str(width),
                                    "-y", "50", "--"] + argv
                       + [";", "set-option", "-t", "game", "remain-on-exit", "on"],
                       check=True, timeout=10)
        tty, pid = self.tmux("display", "-p", "-t", "game", "#{pane_tty} #{pane_pid}").split()
        self.tty = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
        self.pid = int(pid)

    def tmux(self, *args):
        return subprocess.run(self.base + list(args), check=True, timeout=10,
                              stdout=subprocess.PIPE).stdout.decode()

    def screen(self, history=False):
        """The lines on screen (with `history`, every line written so far),
        trailing blanks cut."""
        text = self.tmux("capture-pane", "-p", "-J", "-t", "game",
                         *(["-S", "-", "-E", "-"] if history else []))
        lines = [line.rstrip() for line in text.split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def state(self):
        """(cursor column, pane dead, exit status or None)"""
        x, dead, status = self.tmux("display", "-p", "-t", "game",
                                    "#{cursor_x} #{pane_dead} #{pane_dead_status}").split(" ")
        return int(x), dead.strip() == "1", int(status) if status.strip() else None

    def line_discipline_off(self):
        """Wine's console takes the terminal out of canonical mode when the
        program first reads from it, and leaves it so."""
        return not termios.tcgetattr(self.tty)[3] & termios.ICANON

    def close(self):
        os.close(self.tty)
        subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL, timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)
        # The game reached Wine through exec, so it leaves libfaketime's files
        # behind; its id is not given out again before the ids come round.
        runner.remove_faketime_files(self.pid)


class Console(unittest.TestCase, runner.TranscriptAssertions):
    """One game on a terminal (Wine's console on a tmux pane), typed as a
    person would: Enter is a CR there, folded with the console's LF."""

    def wait_for(self, term, ready, what, deadline=15):
        end_by = time.monotonic() + deadline
        while time.monotonic() < end_by:
            screen = term.screen()
            if ready(screen):
                return screen
            time.sleep(0.05)
        self.fail("no %s on screen within %d s; last lines:\n%s"
                  % (what, deadline, "\n".join(screen[-5:])))

    def test_honest_game_on_the_console(self):
        # Wine's console draws slowly (a character at a time): a game of short
        # listings. 4817 holds the digits of the first guess, 7481, elsewhere.
        t, secret = TIMES[2], "4817"
        draw = generators.windows(t)
        answers = model.honest_script(secret, draw).decode().split("\n")[:-2]
        self.assertEqual((first_guess(t), answers[0], answers[-1]), ("7481", "----", "++++"))
        env = runner.faketime_env(t, base={})
        term = Tmux(["env"] + ["%s=%s" % kv for kv in sorted(env.items())
                               if kv[0] != "ASAN_OPTIONS"] + ["wine", EXE])
        self.addCleanup(term.close)
        prompt = model.PROMPT.decode().rstrip()
        for n, answer in enumerate(answers, 1):
            # Guess n and the prompt stand on screen, the cursor after it, and
            # the game reads (before that, the terminal would turn Enter, a
            # CR, into LF and echo the line itself).
            self.wait_for(term, lambda s: s[-1:] == [prompt] and len(s) > 1 and
                          s[-2].startswith("Computer: My %d. guess" % n) and
                          term.line_discipline_off(), "guess %d and the read" % n)
            self.assertEqual(term.state()[:2], (len(model.PROMPT), False))
            term.tmux("send-keys", "-t", "game", "-l", "--", answer)
            term.tmux("send-keys", "-t", "game", "Enter")
        self.wait_for(term, lambda s: s[-1:] == ["Press [Enter] to exit"], "closing text")
        time.sleep(0.5)
        self.assertFalse(term.state()[1], "the game did not wait for Enter")

        # The whole session: the model's transcript with each answer echoed.
        out, _ = model.play(model.honest_script(secret, draw), draw)
        pieces = out.split(model.PROMPT)
        typed = b"".join(piece + model.PROMPT + answer.encode() + b"\n"
                         for piece, answer in zip(pieces, answers)) + pieces[-1]
        expected = [line.rstrip() for line in typed.decode().rstrip("\n").split("\n")]
        self.assertSameTranscript("\n".join(term.screen(history=True)).encode(),
                                  "\n".join(expected).encode())

        term.tmux("send-keys", "-t", "game", "Enter")
        end_by = time.monotonic() + 10
        # tmux may show the pane dead a moment before its exit status.
        while term.state()[2] is None and time.monotonic() < end_by:
            time.sleep(0.05)
        self.assertEqual(term.state()[1:], (True, 0))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: with_wine.sh PREFIX SECONDS python3 test_wine.py PATH/TO/kodrell.exe")
    EXE = os.path.abspath(sys.argv.pop(1))
    PLATFORM = platforms.wine(EXE)
    unittest.main()
