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
tables in src/class_Kodrellv2.h; the worst turn is the answer with the most.

BUILD_DIR holds the built `kodrell` and `bench/kodrell-hello`. Every run
happens under one frozen clock (libfaketime, in UTC), so the game seeds the
same numbers and makes the same guesses each time, and the whole input (the
honest answers the model predicts) is fed at once. Instructions are counted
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

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src",
                      "class_Kodrellv2.h")

GUESS_LINE = re.compile(rb"feasible solution is: (\d{4})\n")
GNU_TIME = "/usr/bin/time"


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(2)


def braced(text, start):
    """The text inside the braces that open at text[start]."""
    depth = 0
    for i in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0:
            return text[start + 1:i]
    fail("unbalanced braces in " + HEADER)


def fields(body):
    """The comma-separated fields of a braced list, nested braces kept whole."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(body + ","):
        depth += {"{": 1, "}": -1}.get(c, 0)
        if c == "," and depth == 0:
            parts.append(body[start:i].strip())
            start = i + 1
    return [part for part in parts if part]


def sweeps_per_answer(header):
    """The table sweeps each eliminating answer sets off, read from the
    header's tables: a row of `eliminating_patterns` names its answer, its
    family's list and its own position list; a list is either a named
    `Sweeps` or written in braces, and each Sweep in it names one Test."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", "", header, flags=re.S)
    named = {m.group(1): braced(text, m.end() - 1).count("Test::")
             for m in re.finditer(r"constexpr Sweeps (\w+) = \{", text)}
    table = re.search(r"eliminating_patterns = \{\s*\{", text)  # std::array: two braces
    if not table:
        fail("no eliminating_patterns in " + HEADER)
    rows = fields(braced(text, table.end() - 1))
    sweeps = {}
    for row in rows:
        answer, *lists = fields(row[1:-1])
        counted = [part.count("Test::") if part.startswith("{") else named.get(part)
                   for part in lists]
        if not re.fullmatch(r'"[+-]*"', answer) or len(counted) != 2 or None in counted:
            fail("cannot read the sweep table row %s in %s" % (row, HEADER))
        sweeps[answer.strip('"')] = sum(counted)
    if sorted(sweeps) != sorted(set(codes.ANSWERS) - {"++++"}):
        fail("the sweep table in %s has rows for %s, not for every answer but \"++++\""
             % (HEADER, sorted(sweeps)))
    return sweeps


with open(HEADER) as f:
    SWEEPS = sweeps_per_answer(f.read())
WORST_ANSWER = max(SWEEPS, key=SWEEPS.get)


def play(command, stdin):
    """Runs `command` under the frozen clock, fed `stdin`; returns (stdout, stderr)."""
    result = runner.run_game(command, stdin, FROZEN_TIME, timeout=120)
    stderr = result.stderr.decode(errors="replace")
    if result.killed or result.status != 0:
        fail("%s: %s\n%s" % (command[-1], result.killed or "status %d" % result.status, stderr))
    return result.stdout, stderr


def honest_input(secret):
    return model.honest_script(secret, generators.glibc(FROZEN_TIME))


def table_passes(stdin, transcript):
    """Whole-table passes that the rules require of a game: set-up (clear and
    fill), each answer's sweeps, and each guess's scans (count, list, pick;
    count and find when one code is left; count alone when none is)."""
    answers = [line.rstrip(b"\r").decode() for line in stdin.split(b"\n")]
    guesses = len(GUESS_LINE.findall(transcript))
    sweeps = sum(SWEEPS.get(answer, 0) for answer in answers[:guesses])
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
    return "%s %s" % (info.get("CMAKE_CXX_COMPILER_ID", "?"),
                      info.get("CMAKE_CXX_COMPILER_VERSION", "?"))


LIAR_RUN = b"-+\n\n"                                 # start, rules, first guess, liar line
WORST_RUN = WORST_ANSWER.encode() + b"\n" + LIAR_RUN  # the same, plus the worst turn


def worst_turn(game):
    """Instructions of the fixed-cost run and of the worst turn on top of it:
    the answer with the most sweeps to the first guess, then count, list and
    pick."""
    fixed, transcript = instructions(game, LIAR_RUN)
    worst_run, transcript2 = instructions(game, WORST_RUN)
    count = re.search(rb"There is (\d+) feasible solution left", transcript2)
    if model.LIAR not in transcript or not count or model.LIAR not in transcript2:
        fail("the worst-turn runs did not end as planned")
    first_guess = GUESS_LINE.findall(transcript)[0].decode()
    return fixed, first_guess, worst_run - fixed, int(count.group(1))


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
    for program in (game, hello):
        if not os.access(program, os.X_OK):
            fail(program + " is not built (make harness)")
    for tool in ("valgrind", GNU_TIME):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            fail(tool + " not found; run: bash tools/install-deps.sh")

    fixed, first_guess, worst, left = worst_turn(game)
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
                 "and pick among %d" % (WORST_ANSWER, SWEEPS[WORST_ANSWER], left),
                 "{:,}".format(worst), "",
                 "budget {:,}: {}".format(options.budget, "pass" if worst_ok else "FAIL")))

    def honest_game(secret):
        stdin = honest_input(secret)
        cost, transcript = instructions(game, stdin)
        if b"I found your code %s in " % secret.encode() not in transcript:
            fail("the honest game for %s did not end with that code found" % secret)
        passes, sweeps = table_passes(stdin, transcript)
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
    game_kib = max([median_kib(game, WORST_RUN)] +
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
