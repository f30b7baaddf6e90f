"""The model's transcript of one game, for tests that are not in Python.

    python3 -m kodrell_toolkit.transcript --library emscripten --clock T --secret 5012
    python3 -m kodrell_toolkit.transcript --clock T --secret 5012 --slip 2=++
    python3 -m kodrell_toolkit.transcript --library glibc --clock T --input='--\\n+'
    python3 -m kodrell_toolkit.transcript --clock T --first-guess 10 --input='--\\n\\n'
    python3 -m kodrell_toolkit.transcript --library glibc --clock T --input-file=- < FILE

Prints one JSON object: "draw" (every rand() of the game), "input" (what is
typed: the honest script for --secret, else --input, else the bytes of
--input-file, where - is standard input), "lines" (that input
cut into the lines typed, without their newlines; a last part line left
out), "stdout" and "status"
(the game fed that input through a pipe), "screen" (what a terminal
shows when a person types each line after the game asks for it), and
"turns" and "end" (that game's turns and end, as model.turns gives them).
--slip N=LINE answers guess N of an honest game with LINE.
Run it with the source tree on PYTHONPATH.
"""

import argparse
import json
import sys

from . import generators, model


def main(argv=None):
    parser = argparse.ArgumentParser(description="The model's transcript of one game.")
    parser.add_argument("--library", choices=sorted(generators.BY_NAME), default="glibc",
                        help="the C library whose generator the build has")
    parser.add_argument("--clock", type=int, required=True, help="the frozen clock second")
    parser.add_argument("--first-guess", type=int, default=1,
                        help="the guess counter's first value (a game that starts late)")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--secret", help="play honestly for this code")
    what.add_argument("--input", help="this input; backslash escapes such as \\n allowed")
    what.add_argument("--input-file", help="the bytes of this file (-: standard input)")
    parser.add_argument("--slip", help="with --secret: N=LINE, answer guess N with LINE")
    args = parser.parse_args(argv)

    draw = generators.BY_NAME[args.library](args.clock)
    if args.secret is not None:
        slip = args.slip.split("=", 1) if args.slip else None
        stdin = model.honest_script(args.secret, draw, slip and (int(slip[0]), slip[1]))
    elif args.input_file is not None:
        if args.input_file == "-":
            stdin = sys.stdin.buffer.read()
        else:
            with open(args.input_file, "rb") as f:
                stdin = f.read()
    else:
        stdin = args.input.encode("latin-1").decode("unicode_escape").encode("latin-1")
    stdout, status = model.play(stdin, draw, args.first_guess)
    screen, _ = model.play_on_terminal(stdin, draw, args.first_guess)
    played, end = model.turns(stdin, draw, args.first_guess)
    text = lambda data: data.decode("latin-1")
    json.dump({"draw": draw, "input": text(stdin), "lines": text(stdin).split("\n")[:-1],
               "stdout": text(stdout), "status": status, "screen": text(screen), "turns": played, "end": end},
              sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
