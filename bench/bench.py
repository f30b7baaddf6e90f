#!/usr/bin/env python3
"""Counts what a game of Kodrell costs and prints one table.

Usage: bench/bench.py [--sample N] [--budget N] BUILD_DIR   the whole table
       bench/bench.py --worst-turn [--budget N] BUILD_DIR    only the worst turn's budget

The rules fix most of a game's work: every sweep of an answer and every
count, list and pick of a guess visits all 4536 slots of the table, and a
visit to a struck slot already costs about five instructions. So each honest
game is set beside its own lower bound: the hello-world floor plus five
instructions for every table visit that the rules require of that game
(set-up, sweeps and scans). The one target is the worst turn's budget; every
other figure is reported, not judged.

--sample N (default 45, 0 to leave out) adds a row for honest games against N
secrets spread evenly over all 4536. --budget N holds the worst turn to N
instructions instead of WORST_TURN_MAX.

How many sweeps each answer sets off is read from the game's own sweep
tables (bench/sweeps.cpp, built beside the game); the worst turn is the
answer with the most.

BUILD_DIR holds the built `kodrell`, `bench/kodrell-hello` and
`bench/kodrell-sweeps`. Every run happens under one frozen clock
(libfaketime, in UTC), so the game seeds the same numbers and makes the same
guesses each time, and the whole input (the honest answers the model
predicts) is fed at once. Instructions are counted
by callgrind, which gives the same figure on a busy machine as on an idle
one. Peak memory is the maximum resident set that GNU time reports. Exits
with status 1 when the worst turn misses its budget, 2 on a set-up error.
"""

import argparse
import datetime
import glob
import os
import re
import subprocess
import sys
import tempfile

from kodrell_toolkit import codes, generators, model, runner

FROZEN_TIME = 1767225600  # 2026-01-01 00:00:00 UTC

# Fixed secrets for the honest games, spread over the table.
SECRETS = ["1234", "3079", "5186", "7402", "9876"]
DEFAULT_SAMPLE = 45

WORST_TURN_MAX = 2_000_000      # instructions
VISIT_COST = 5                  # instructions for a visit to a struck slot

GUESS_LINE = re.compile(rb"feasible solution is: (\d{4})\n")
GNU_TIME = "/usr/bin/time"


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(2)


def sweeps_per_answer(program):
    """The table sweeps each eliminating answer sets off, as the game's own
    tables hold them: `program` (bench/sweeps.cpp) prints a line per answer,
    its count, a blank, then the answer."""
    out = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    sweeps = {answer: int(count) for count, answer in
              (line.split(" ", 1) for line in out.split("\n")[:-1])}
    if sorted(sweeps) != sorted(set(codes.ANSWERS) - {"++++"}):
        fail("%s gives sweeps for %s, not for every answer but \"++++\""
             % (program, sorted(sweeps)))
    return sweeps


def play(command, stdin):
    """Runs `command` under the frozen clock, fed `stdin`; returns (stdout, stderr)."""
    result = runner.run_game(command, stdin, FROZEN_TIME, timeout=120)
    stderr = result.stderr.decode(errors="replace")
    if result.killed or result.status != 0:
        fail("%s: %s\n%s" % (command[-1], result.killed or "status %d" % result.status, stderr))
    return result.stdout, stderr


def honest_input(secret):
    return model.honest_script(secret, generators.glibc(FROZEN_TIME))


def table_passes(stdin, transcript, sweeps_per):
    """Whole-table passes that the rules require of a game: set-up (clear and
    fill), each answer's sweeps, and each guess's scans (count, list, pick;
    count and find when one code is left; count alone when none is)."""
    answers = [line.rstrip(b"\r").decode() for line in stdin.split(b"\n")]
    guesses = len(GUESS_LINE.findall(transcript))
    sweeps = sum(sweeps_per.get(answer, 0) for answer in answers[:guesses])
    scans = 3 * transcript.count(b" feasible solution left\n")
    if b"Computer: There is no feasible solution\n" in transcript:
        scans += 1
    elif b"Computer: I found your code" in transcript and "++++" not in answers[:guesses]:
        scans += 2
    return 2 + sweeps + scans, sweeps


def instructions(program, stdin):
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program]
    transcript, stderr = play(command, stdin)
    found = re.search(r"Collected : (\d+)", stderr)
    if not found:
        fail("no instruction count from callgrind:\n" + stderr)
    return int(found.group(1)), transcript


def peak_kib(program, stdin):
    with tempfile.NamedTemporaryFile(mode="r") as report:
        play([GNU_TIME, "-f", "%M", "-o", report.name, program], stdin)
        return int(report.read().split()[-1])


def compiler_of(build):
    """The compiler recorded by CMake in the build directory and the C++
    library it links (libc++ when the build asks for it), for the heading."""
    found = glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake"))
    info = {}
    if found:
        with open(found[0]) as f:
            for line in f:
                m = re.match(r'set\((CMAKE_CXX_COMPILER_ID|CMAKE_CXX_COMPILER_VERSION) "(.*)"\)',
                             line)
                if m:
                    info[m.group(1)] = m.group(2)
    library = "libstdc++"
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            if any(line.startswith("CMAKE_CXX_FLAGS:") and "-stdlib=libc++" in line for line in f):
                library = "libc++"
    return "%s %s with %s" % (info.get("CMAKE_CXX_COMPILER_ID", "?"),
                              info.get("CMAKE_CXX_COMPILER_VERSION", "?"), library)


LIAR_RUN = b"-+\n\n"  # start, rules, first guess, liar line


def worst_turn(game, worst_run):
    """Instructions of the fixed-cost run and of the worst turn on top of it:
    `worst_run` is LIAR_RUN after the answer with the most sweeps to the
    first guess, which then counts, lists and picks."""
    fixed, transcript = instructions(game, LIAR_RUN)
    worst_cost, transcript2 = instructions(game, worst_run)
    count = re.search(rb"There is (\d+) feasible solution left", transcript2)
    if model.LIAR not in transcript or not count or model.LIAR not in transcript2:
        fail("the worst-turn runs did not end as planned")
    first_guess = GUESS_LINE.findall(transcript)[0].decode()
    return fixed, first_guess, worst_cost - fixed, int(count.group(1))


def budget_verdict(worst, budget):
    """The budget line: the measured figure, the budget, pass or FAIL."""
    return "worst turn: {:,} instructions (budget {:,}): {}".format(
        worst, budget, "pass" if worst <= budget else "FAIL")


def main():
    parser = argparse.ArgumentParser(prog="bench.py", description=__doc__.split("\n")[0])
    parser.add_argument("--worst-turn", action="store_true",
                        help="measure only the worst turn against its budget")
    parser.add_argument("--sample", type=int, default=DEFAULT_SAMPLE, metavar="N",
                        help="honest games against N secrets spread over all codes "
                             "(default %(default)s, 0 to leave out)")
    parser.add_argument("--budget", type=int, default=WORST_TURN_MAX, metavar="N",
                        help="the worst turn's budget in instructions (default %(default)s)")
    parser.add_argument("build", metavar="BUILD_DIR")
    options = parser.parse_args()
    sample = max(0, min(options.sample, len(codes.CODES)))
    build = options.build
    game = os.path.join(build, "kodrell")
    hello = os.path.join(build, "bench", "kodrell-hello")
    sweeps_program = os.path.join(build, "bench", "kodrell-sweeps")
    for program in (game, hello, sweeps_program):
        if not os.access(program, os.X_OK):
            fail(program + " is not built (make bench builds it in build/check)")
    for tool in ("valgrind", GNU_TIME):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            fail(tool + " not found; run: bash tools/install_deps.sh")

    sweeps_per = sweeps_per_answer(sweeps_program)
    worst_answer = max(sweeps_per, key=sweeps_per.get)
    worst_run = worst_answer.encode() + b"\n" + LIAR_RUN
    fixed, first_guess, worst, left = worst_turn(game, worst_run)
    worst_ok = worst <= options.budget
    if options.worst_turn:
        print(budget_verdict(worst, options.budget))
        return 0 if worst_ok else 1

    rows = []
    floor, _ = instructions(hello, b"")
    rows.append(("1. floor: hello-world", "{:,}".format(floor), "", ""))
    rows.append(("2. fixed cost: start, rules text, first guess %s, liar line" % first_guess,
                 "{:,}".format(fixed), "", "{:.2f} x floor".format(fixed / floor)))
    rows.append(('3. worst turn: "%s" to the first guess (%d sweeps), then count, list '
                 "and pick among %d" % (worst_answer, sweeps_per[worst_answer], left),
                 "{:,}".format(worst), "",
                 "budget {:,}: {}".format(options.budget, "pass" if worst_ok else "FAIL")))

    def honest_game(secret):
        stdin = honest_input(secret)
        cost, transcript = instructions(game, stdin)
        if b"I found your code %s in " % secret.encode() not in transcript:
            fail("the honest game for %s did not end with that code found" % secret)
        passes, sweeps = table_passes(stdin, transcript, sweeps_per)
        bound = floor + VISIT_COST * len(codes.CODES) * passes
        return cost, bound, len(GUESS_LINE.findall(transcript)), sweeps, passes

    for secret in SECRETS:
        cost, bound, guesses, sweeps, passes = honest_game(secret)
        rows.append(("4. honest game, secret %s (%d guesses, %d sweeps, %d table passes)"
                     % (secret, guesses, sweeps, passes), "{:,}".format(cost),
                     "{:,}".format(bound), "{:.2f} x bound".format(cost / bound)))

    if sample:
        spread = [codes.CODES[i * len(codes.CODES) // sample] for i in range(sample)]
        ratios = sorted(cost / bound for cost, bound, *_ in map(honest_game, spread))
        rows.append(("5. honest games, %d secrets spread over all codes" % sample, "", "",
                     "median %.2f x bound, largest %.2f x" % (ratios[len(ratios) // 2],
                                                              ratios[-1])))

    # The figure jitters by some pages from run to run (address layout), so
    # each one is the median of three runs; the game's is its largest run.
    def median_kib(program, stdin):
        return sorted(peak_kib(program, stdin) for _ in range(3))[1]

    hello_kib = median_kib(hello, b"")
    game_kib = max([median_kib(game, worst_run)] +
                   [median_kib(game, honest_input(s)) for s in SECRETS])
    rows.append(("6. peak resident set, KiB: game (its largest run), hello-world",
                 "{:,}".format(game_kib), "{:,}".format(hello_kib),
                 "{:.2f} x floor".format(game_kib / hello_kib)))

    frozen = datetime.datetime.fromtimestamp(FROZEN_TIME, datetime.timezone.utc)
    print("Kodrell benchmark: %s, clock frozen at %s UTC"
          % (compiler_of(build), frozen.strftime("%Y-%m-%d %H:%M:%S")))
    print()
    print("| measure | instructions | lower bound | ratio |")
    print("|---|---|---|---|")
    for row in rows:
        print("| %s |" % " | ".join(row))
    print()
    print(budget_verdict(worst, options.budget))
    return 0 if worst_ok else 1


if __name__ == "__main__":
    sys.exit(main())
