#!/usr/bin/env python3
"""Counts what a game of Kodrell costs and prints one table.

Usage: bench/bench.py [--sample N] BUILD_DIR   the whole table
       bench/bench.py --worst-turn BUILD_DIR    only the worst turn's target

--sample N (default 45, 0 to leave out) adds a row for honest games against N
secrets spread evenly over all 4536: how many stay within the whole-game
target, and their median and largest cost. It is context, not a target.

BUILD_DIR holds the built `kodrell` and `bench/kodrell-hello`. Every run happens
under one frozen clock (libfaketime), so the game seeds the same numbers and
makes the same guesses each time. Instructions are counted by callgrind, which
gives the same figure on a busy machine as on an idle one. Peak memory is the
maximum resident set size that GNU time reports for a run outside valgrind
(time forks the program from its own small process; a child forked from this
script would inherit the Python interpreter's peak). Exits with status 1 if a
target is missed, 2 on a setup error.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

FROZEN_TIME = "2026-01-01 00:00:00"

# Fixed secrets for the honest games: spread over the table, none of them
# the first guess under the frozen clock.
SECRETS = ["1234", "3079", "5186", "7402", "9876"]
DEFAULT_SAMPLE = 45
ALL_CODES = [str(n) for n in range(1000, 10000) if len(set(str(n))) == 4]

WORST_TURN_MAX = 2_000_000      # instructions
GAME_MAX_RATIO = 2.5            # whole honest game against the floor
MEMORY_MAX_RATIO = 1.1          # peak resident set against the floor

# Table sweeps that each answer sets off, for the table's context column.
SWEEPS = {"-": 8, "--": 10, "---": 13, "----": 2, "": 1, "+": 8, "++": 13, "+++": 18,
          "+-": 16, "+--": 19, "+---": 8, "++-": 21, "++--": 7, "++++": 0}

FEEDBACK_PROMPT = b"Make a feedback: "
# The game waits for one key after each of these.
ENDINGS = (b"Press [Enter] to exit\n", b"Press [enter] to exit game...")
GUESS_LINE = re.compile(rb"feasible solution is: (\d{4})\n")
GNU_TIME = "/usr/bin/time"


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(2)


def faketime_library():
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not found:
        fail("libfaketime not found (Debian package faketime)")
    return found[0]


def frozen_env():
    env = dict(os.environ)
    env["FAKETIME"] = FROZEN_TIME
    env["LD_PRELOAD"] = faketime_library()
    return env


def feedback_for(secret, guess):
    in_place = sum(1 for s, g in zip(secret, guess) if s == g)
    shared = sum(1 for g in guess if g in secret)
    return "+" * in_place + "-" * (shared - in_place)


class Player:
    """Answers the game's prompts: scripted lines, or honestly for a secret."""

    def __init__(self, lines=None, secret=None):
        self.lines = list(lines or [])
        self.secret = secret
        self.guesses = []

    def answer(self, transcript):
        if self.secret is None:
            if not self.lines:
                fail("the game asked for more feedback than the script holds")
            return self.lines.pop(0)
        guess = GUESS_LINE.findall(transcript)[-1].decode()
        self.guesses.append(guess)
        return feedback_for(self.secret, guess)


def play(command, player):
    """Runs `command`, answering its prompts; returns (transcript, stderr)."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=err, env=frozen_env())
        transcript = b""
        out = proc.stdout.fileno()
        while True:
            chunk = os.read(out, 65536)
            if not chunk:
                break
            transcript += chunk
            if transcript.endswith(FEEDBACK_PROMPT) and player is not None:
                proc.stdin.write((player.answer(transcript) + "\n").encode())
                proc.stdin.flush()
            elif transcript.endswith(ENDINGS) and not proc.stdin.closed:
                proc.stdin.close()  # end of input ends the wait for a key
        proc.wait()
        proc.stdout.close()
        if not proc.stdin.closed:
            proc.stdin.close()
        err.seek(0)
        stderr = err.read().decode(errors="replace")
    if proc.returncode != 0:
        fail("%s exited with status %d:\n%s" % (command[-1], proc.returncode, stderr))
    return transcript.decode(errors="replace"), stderr


def instructions(program, player=None):
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program]
    transcript, stderr = play(command, player)
    found = re.search(r"Collected : (\d+)", stderr)
    if not found:
        fail("no instruction count from callgrind:\n" + stderr)
    return int(found.group(1)), transcript


def peak_kib(program, player=None):
    with tempfile.NamedTemporaryFile(mode="r") as report:
        play([GNU_TIME, "-f", "%M", "-o", report.name, program], player)
        return int(report.read().split()[-1])


def compiler_of(build):
    """The compiler recorded by CMake in the build directory, for the heading."""
    found = glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake"))
    info = {}
    if found:
        with open(found[0]) as f:
            for line in f:
                m = re.match(r'set\((CMAKE_CXX_COMPILER_ID|CMAKE_CXX_COMPILER_VERSION) "(.*)"\)',
                             line)
                if m:
                    info[m.group(1)] = m.group(2)
    build_type = ""
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    build_type = line.split("=", 1)[1].strip()
    return "%s %s, %s build" % (info.get("CMAKE_CXX_COMPILER_ID", "?"),
                                info.get("CMAKE_CXX_COMPILER_VERSION", "?"), build_type or "?")


def worst_turn(game):
    """Instructions of the fixed-cost run and of the worst turn on top of it."""
    fixed, transcript = instructions(game, Player(lines=["+-+"]))
    if "You liar!" not in transcript:
        fail("the fixed-cost run did not end on the liar report")
    first_guess = GUESS_LINE.findall(transcript.encode())[0].decode()
    worst_run, transcript = instructions(game, Player(lines=["++-", "-+"]))
    count = re.search(r"There is (\d+) feasible solution left", transcript)
    if not count or "You liar!" not in transcript:
        fail("the worst-turn run did not list the codes left and end on the liar report")
    return fixed, first_guess, worst_run - fixed, count.group(1)


def main():
    args = sys.argv[1:]
    only_worst_turn = args[:1] == ["--worst-turn"]
    if only_worst_turn:
        args = args[1:]
    sample = DEFAULT_SAMPLE
    if args[:1] == ["--sample"] and len(args) >= 2 and args[1].isdigit():
        sample = min(int(args[1]), len(ALL_CODES))
        args = args[2:]
    if len(args) != 1:
        fail("usage: bench.py [--worst-turn | --sample N] BUILD_DIR")
    build = args[0]
    game = os.path.join(build, "kodrell")
    hello = os.path.join(build, "bench", "kodrell-hello")
    for program in (game, hello):
        if not os.access(program, os.X_OK):
            fail(program + " is not built")
    try:
        subprocess.run(["valgrind", "--version"], capture_output=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        fail("valgrind not found (Debian package valgrind)")

    if only_worst_turn:
        _, _, worst, _ = worst_turn(game)
        ok = worst <= WORST_TURN_MAX
        print("worst turn: {:,} instructions (target <= {:,}): {}".format(
            worst, WORST_TURN_MAX, "pass" if ok else "FAIL"))
        return 0 if ok else 1
    if not os.access(GNU_TIME, os.X_OK):
        fail(GNU_TIME + " not found (Debian package time)")

    rows = []
    passed = True

    def row(measure, value, target="", ok=None):
        nonlocal passed
        if ok is False:
            passed = False
        rows.append((measure, value, target, "" if ok is None else ("pass" if ok else "FAIL")))

    floor, _ = instructions(hello)
    row("1. floor: hello-world", "{:,} instr".format(floor))

    fixed, first_guess, worst, left = worst_turn(game)
    row("2. fixed cost: start, rules text, first guess %s, liar line" % first_guess,
        "{:,} instr ({:.2f} x floor)".format(fixed, fixed / floor))

    row('3. worst turn: "++-" to the first guess (21 sweeps), then count, list '
        "and pick among %s" % left,
        "{:,} instr".format(worst), "<= {:,}".format(WORST_TURN_MAX), worst <= WORST_TURN_MAX)

    def honest_game(secret):
        player = Player(secret=secret)
        cost, transcript = instructions(game, player)
        if "I found your code %s in " % secret not in transcript:
            fail("the honest game for %s did not end with that code found" % secret)
        return cost, player

    for secret in SECRETS:
        cost, player = honest_game(secret)
        ratio = cost / floor
        sweeps = sum(SWEEPS[feedback_for(secret, g)] for g in player.guesses)
        row("4. honest game, secret %s (%d guesses, %d sweeps)"
            % (secret, len(player.guesses), sweeps),
            "{:,} instr ({:.2f} x floor)".format(cost, ratio),
            "<= {:.1f} x floor".format(GAME_MAX_RATIO), ratio <= GAME_MAX_RATIO)

    if sample:
        spread = [ALL_CODES[i * len(ALL_CODES) // sample] for i in range(sample)]
        ratios = sorted(honest_game(secret)[0] / floor for secret in spread)
        within = sum(1 for r in ratios if r <= GAME_MAX_RATIO)
        row("4. honest games, %d secrets spread over all codes (context)" % sample,
            "%d of %d within %.1f x floor; median %.2f x, largest %.2f x"
            % (within, sample, GAME_MAX_RATIO, ratios[len(ratios) // 2], ratios[-1]))

    # The figure jitters by some pages from run to run (address layout), so
    # each one is the median of three runs; the game's is its largest run.
    def median_kib(program, make_player):
        return sorted(peak_kib(program, make_player()) for _ in range(3))[1]

    hello_kib = median_kib(hello, lambda: None)
    game_kib = max([median_kib(game, lambda: Player(lines=["++-", "-+"]))] +
                   [median_kib(game, lambda s=s: Player(secret=s)) for s in SECRETS])
    ratio = game_kib / hello_kib
    row("5. peak resident set: game (its largest run) against hello-world",
        "{:,} KiB vs {:,} KiB ({:.2f} x floor)".format(game_kib, hello_kib, ratio),
        "<= {:.1f} x floor".format(MEMORY_MAX_RATIO), ratio <= MEMORY_MAX_RATIO)

    print("Kodrell benchmark: %s (%s), clock frozen at %s"
          % (build, compiler_of(build), FROZEN_TIME))
    print()
    print("| measure | value | target | result |")
    print("|---|---|---|---|")
    for measure, value, target, result in rows:
        print("| %s | %s | %s | %s |" % (measure, value, target, result))
    print()
    print("all targets met" if passed else "some targets missed")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
