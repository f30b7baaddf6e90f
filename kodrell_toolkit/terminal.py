"""A native build of the game on a pseudo-terminal (pexpect), followed
against the model's screen as it plays.

    game = terminal.Game([program], b"----\n++++\n\n", t)
    game.answer("----")                 # once the prompt stands alone on screen
    game.wait_for("Computer: I found your code ")

Every wait for a text fails as soon as the text can no longer come: when
the screen has left the model's (shown by its first differing line), when
the game has ended, or when it waits for a line typed (where the model
says, or where it sleeps in a read) with the text not shown; only a game
that goes silent while busy fails after `timeout` seconds. The script
(what will be typed, the final key press included) must be given first,
for the model to know the screen.
"""

import time

import pexpect

from . import generators, model, runner


# Tracebacks of failed assertions end in the test, not in these helpers.
__unittest = True

def on_screen(text):
    """`text` as a terminal shows it (the line discipline turns LF into CR LF)."""
    return text.replace(b"\n", b"\r\n")


class Game:
    def __init__(self, argv, script, t, first_guess_number=1, timeout=10):
        screen, reads = model.screen_and_reads(script, generators.glibc(t), first_guess_number)
        self.expected = on_screen(screen)
        # Where the game waits for the first line typed, the second, ...
        self.waits = [len(on_screen(screen[:at])) for at in reads]
        self.timeout = timeout
        self.child = pexpect.spawn(argv[0], list(argv[1:]), env=runner.faketime_env(t),
                                   timeout=timeout)
        self.seen = bytearray()
        self.mark = 0  # where the last text waited for ended
        self.typed = 0
        self.ended = False

    def close(self):
        self.child.close(force=True)

    def _read(self, timeout):
        """Adds what the game shows within `timeout` seconds to `seen`;
        False if nothing came. Sets `ended` at the end of its output."""
        try:
            self.seen += self.child.read_nonblocking(65536, timeout=timeout)
            return True
        except pexpect.TIMEOUT:
            return False
        except pexpect.EOF:
            self.ended = True
            return False

    def _left_the_model(self):
        """The first differing line, once the screen has left the model's."""
        at = runner.diverges_at(self.seen, self.expected)
        if at is None:
            return None
        end_by = time.monotonic() + runner.AFTER_DIVERGING[1]
        while not runner._difference_shown(self.seen, at) and not self.ended:
            if not self._read(max(end_by - time.monotonic(), 0)) and time.monotonic() >= end_by:
                break
        return "the screen: " + runner.first_difference(bytes(self.seen), self.expected,
                                                       stopped=True)

    def _fail(self, why):
        raise AssertionError(why)

    def wait_for(self, text):
        """Waits until `text` is on screen after the last text waited for."""
        text = text.encode() if isinstance(text, str) else text
        end_by = time.monotonic() + self.timeout
        reading = False  # the game sleeps in a read, all it wrote taken
        while True:
            found = self.seen.find(text, self.mark)
            if found >= 0:
                self.mark = found + len(text)
                return
            problem = self._left_the_model()
            if problem:
                self._fail(problem)
            if self.ended:
                self._fail("the game ended without showing %r" % text)
            wait = self.waits[self.typed] if self.typed < len(self.waits) else len(self.expected)
            if len(self.seen) >= wait or reading:
                self._fail("the game waits for a line typed without showing %r%s; the screen"
                           " ends %r" % (text, "" if len(self.seen) >= wait else
                                         ", before the model's prompt",
                                         bytes(self.seen[-80:])))
            if time.monotonic() >= end_by:
                self._fail("%r not shown within %g s; the screen ends %r"
                           % (text, self.timeout, bytes(self.seen[-80:])))
            if not self._read(min(max(end_by - time.monotonic(), 0), 0.1)) and not self.ended:
                # Silent for a while: waiting for input (then all it wrote is
                # on the way already), or still busy.
                reading = runner.sleeps_in_read(self.child) and not self._read(0)

    def type(self, line):
        self.child.sendline(line)
        self.typed += 1

    def answer(self, line):
        """Types `line` once the prompt stands on screen with nothing after
        it, and waits for its echo."""
        self.wait_for("Make a feedback: ")
        if len(self.seen) > self.mark:
            self._fail("more after the prompt: %r" % bytes(self.seen[self.mark:]))
        self.type(line)
        self.wait_for(line + "\r\n")

    def shows_nothing_more(self, seconds):
        """The game shows nothing for `seconds` and is still running."""
        if self._read(seconds):
            self._fail("the game went on: %r" % bytes(self.seen[self.mark:]))
        if self.ended or not self.child.isalive():
            self._fail("the game ended instead of waiting")

    def finish(self, key=""):
        """Types the final key press; the game must end with status 0, and
        the whole screen must be the model's."""
        self.type(key)
        end_by = time.monotonic() + self.timeout
        while not self.ended and time.monotonic() < end_by:
            self._read(max(end_by - time.monotonic(), 0))
            problem = self._left_the_model()
            if problem:
                self._fail(problem)
        if not self.ended:
            self._fail("the game did not end within %g s of the key press" % self.timeout)
        self.child.close()
        problem = runner.first_difference(bytes(self.seen), self.expected)
        if problem:
            self._fail("the screen: " + problem)
        if (self.child.exitstatus, self.child.signalstatus) != (0, None):
            self._fail("the game ended with status %s, signal %s"
                       % (self.child.exitstatus, self.child.signalstatus))
