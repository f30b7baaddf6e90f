"""Where a build of the game runs, which generator its C library has, and
how its standard streams change the bytes on the way.

`for_program(path)` picks the platform from the program: a native build
runs under libfaketime with glibc's generator; the emscripten build for
node (`kodrell.js`) runs under node through node_game.cjs, which plays one
game after another in one node process, its clock frozen and its input
handed over as the page's line discipline hands it over, with emscripten's
generator; the Windows
build (`kodrell.exe`) runs under Wine (in the prefix that
tests/windows/with_wine.sh provides) with libfaketime preloaded, msvcrt's
generator, and text-mode standard streams.

    platform = platforms.for_program(path)
    expected, status = platform.expect(stdin, t)   # model.play, as this platform shows it
    result = platform.run(stdin, t, expected=expected)   # a runner.Result
"""

import os
import shutil

from . import generators, model, runner

NODE_GAME = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "tests", "web", "node_game.cjs")
CTRL_Z = b"\x1a"


def text_mode_input(stdin):
    """The bytes a Windows program reads from `stdin` through msvcrt's text
    mode: cut at the first Ctrl-Z (end of input), every CR LF folded to LF."""
    end = stdin.find(CTRL_Z)
    if end >= 0:
        stdin = stdin[:end]
    return stdin.replace(b"\r\n", b"\n")


def crlf(text):
    """What msvcrt's text-mode output makes of `text`: every LF as CR LF."""
    return text.replace(b"\n", b"\r\n")


def _same(data):
    return data


class Platform:
    """`read_as` turns the bytes fed to the program into those its reads
    return, `shown_as` the bytes it writes into those that reach the pipe;
    `start_up` is how many seconds the platform itself may take to start a
    program, over what the game is given; `launcher` what a command line
    that runs a test of this platform starts with."""

    def __init__(self, name, draw, command, read_as=_same, shown_as=_same, start_up=0,
                 launcher=""):
        self.name = name
        self.draw = draw
        self._command = command
        self.read_as = read_as
        self.shown_as = shown_as
        self.start_up = start_up
        self.launcher = launcher

    def run(self, stdin, t, timeout=10, out_limit=16 << 20, expected=None):
        """Run the game fed `stdin` with the clock frozen at `t`; `timeout`
        is the game's own allowance, the platform's start-up comes on top.
        Given the `expected` output (as from `expect`), the game is stopped
        at its first line that differs (runner.run_game)."""
        argv, env = self._command(t)
        return runner.run_game(argv, stdin, t, timeout=timeout + self.start_up,
                               out_limit=out_limit, env=env, expected=expected)

    def run_waiting(self, stdin, ending, t, deadline=3.0, expected=None):
        """runner.run_waiting for this platform: `ending` as the game
        writes it, reached within `deadline` plus the platform's start-up;
        the wait ends where the output leaves the `expected` one."""
        argv, env = self._command(t)
        return runner.run_waiting(argv, stdin, self.shown_as(ending), t,
                                  deadline=deadline + self.start_up, env=env, expected=expected)

    def expect(self, stdin, t):
        """The model's (stdout, exit status) for `stdin` at `t`, as they
        reach the pipe on this platform."""
        out, status = model.play(self.read_as(stdin), self.draw(t))
        return self.shown_as(out), status


def native(program):
    # No environment of its own: the runner freezes the clock at t.
    return Platform("native", generators.glibc, lambda t: ([program], None))


class NodePlatform(Platform):
    """The node build: every game played by one node process
    (node_game.cjs), started at the first game and again after one that
    had to be stopped. It takes the whole input first, so run_waiting does
    not apply."""

    def __init__(self, script, node_binary):
        super().__init__("node", generators.emscripten, None, start_up=2)
        self._argv = [node_binary, NODE_GAME, script]
        self._server = None

    def run(self, stdin, t, timeout=10, out_limit=16 << 20, expected=None):
        # The server hands over a game's output once it has ended: a game
        # that leaves the expected output is stopped by a limit just past it.
        if expected is not None:
            out_limit = min(out_limit, len(expected) + 4096)
        if self._server is None:
            self._server = runner.GameServer(self._argv)
        result = self._server.play(stdin, t, timeout + self.start_up, out_limit)
        if result.killed:
            self._server = None
        return result

    def run_waiting(self, stdin, ending, t, deadline=3.0, expected=None):
        raise NotImplementedError("node_game.cjs takes a game's whole input before it starts")


def node(script, node_binary=None):
    return NodePlatform(script, node_binary or shutil.which("node") or "node")


def wine(exe):
    # libfaketime preloaded into the Wine process (the runner's environment)
    # freezes the clock that msvcrt's time() reads. The prefix is the one
    # tests/windows/CMakeLists.txt hands to with_wine.sh (Wine's own default
    # when run without it).
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    return Platform("wine", generators.windows, lambda t: (["wine", exe], None),
                    read_as=text_mode_input, shown_as=crlf, start_up=10,
                    launcher="bash tests/windows/with_wine.sh %s 3600 " % prefix)


def for_program(path):
    if path.endswith(".js"):
        return node(path)
    if path.endswith(".exe"):
        return wine(path)
    return native(path)
