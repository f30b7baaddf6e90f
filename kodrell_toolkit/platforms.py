"""Where a build of the game runs, and which generator its C library has.

`for_program(path)` picks the platform from the program: a native build
runs under libfaketime with glibc's generator; the emscripten build
(`kodrell.js` beside its `.wasm`) runs under node with `Date.now` frozen,
the whole input there at the start, and emscripten's generator.

    platform = platforms.for_program(path)
    result = platform.run(stdin, t)          # a runner.Result
    expected = model.play(stdin, platform.draw(t))
"""

import os
import shutil

from . import generators, runner

NODE_GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_game.cjs")


class Platform:
    def __init__(self, name, draw, command):
        self.name = name
        self.draw = draw
        self._command = command

    def run(self, stdin, t, timeout=10, out_limit=16 << 20):
        argv, env = self._command(t)
        return runner.run_game(argv, stdin, t, timeout=timeout, out_limit=out_limit, env=env)


def native(program):
    # No environment of its own: the runner freezes the clock at t.
    return Platform("native", generators.glibc, lambda t: ([program], None))


def node(script, node_binary=None):
    node_binary = node_binary or shutil.which("node") or "node"

    def command(t):
        clock = [] if t is None else [str(t)]
        return [node_binary, NODE_GAME, script] + clock, dict(os.environ)
    return Platform("node", generators.emscripten, command)


def for_program(path):
    return node(path) if path.endswith(".js") else native(path)
