#!/usr/bin/env python3
"""kodrell-selfplay: plays the built game as an honest user against every
secret (or a chosen few) and tells how the games ended.

Each game runs on pipes in a worker process that reads the game's output,
lets the toolkit's honest Player answer it, and sorts out the end. With
--frozen-clock every game gets its own frozen clock second (libfaketime),
so a run replays exactly and each transcript is checked byte for byte
against the toolkit's model of the game. See doc/selfplay.md.
"""

import argparse
import concurrent.futures
import csv
import multiprocessing
import os
import select
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass

from kodrell_toolkit import codes, generators, model, runner, seeds
from kodrell_toolkit.player import DESCRIPTIONS, ENDS, SOLVED, Player
from kodrell_toolkit import player as ends

PROGRAM = "kodrell-selfplay"
MODEL_DIFFERS = "model_differs"  # frozen clock only: a transcript the model did not predict
OUTPUT_LIMIT = 4 << 20           # a healthy game writes some KiB
LISTED = 20                      # failed games shown one by one
GAME_TIMEOUT = 2.0               # default --timeout, seconds
MAX_FAILURES = 10                # default --max-failures


@dataclass
class Game:
    secret: str
    end: str = ""
    reported: int = 0
    guesses: int = 0
    seconds: float = 0.0
    named: str = ""
    clock: int = None  # --frozen-clock: the second the game's clock stood at
    note: str = ""
    dialogue: bytes = b""  # one-game runs: the output with the answers where they were typed
    replay: str = ""

    @property
    def solved(self):
        return self.end in SOLVED


def whole_number(low, high):
    def parse(text):
        if not (text.isascii() and text.isdigit()) or not low <= int(text) <= high:
            raise argparse.ArgumentTypeError(
                "needs a whole number from %d to %d, not '%s'" % (low, high, text))
        return int(text)
    return parse


def secret_code(text):
    if not codes.is_code(text):
        raise argparse.ArgumentTypeError(
            "invalid code '%s': four different digits, the first not 0" % text)
    return text


def seconds(text):
    try:
        value = float(text)
    except ValueError:
        value = 0.0
    if not 0 < value <= 86400:
        raise argparse.ArgumentTypeError("needs a number of seconds above 0, not '%s'" % text)
    return value


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog=PROGRAM,
        description="Plays the game against every secret code as an honest user would.",
        epilog="Exit status: 0 when every game named its own secret and exited 0, "
               "1 otherwise, 2 on bad arguments.")
    parser.add_argument("--game", metavar="PATH",
                        default=os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])),
                                             "kodrell"),
                        help="the game to play (default: kodrell beside this program)")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--secret", type=secret_code, metavar="CODE",
                       help="play one game, with this secret, and show it")
    which.add_argument("--sample", type=whole_number(1, len(codes.CODES)), metavar="N",
                       help="play N games, secrets spread evenly over all 4536")
    parser.add_argument("--jobs", type=whole_number(1, 256), default=os.cpu_count() or 1,
                        metavar="N", help="games played at once (default: number of cores)")
    parser.add_argument("--timeout", type=seconds, default=GAME_TIMEOUT, metavar="SECONDS",
                        help="time limit of one game (default: %(default)g; a healthy game "
                             "takes a few ms)")
    parser.add_argument("--max-failures", type=whole_number(0, len(codes.CODES)),
                        default=MAX_FAILURES, metavar="N",
                        help="start no more games after N failed ones "
                             "(default: %(default)s; 0: play them all)")
    parser.add_argument("--csv", type=argparse.FileType("w"), metavar="FILE",
                        help="write one row per game to FILE")
    parser.add_argument("--frozen-clock", action="store_true",
                        help="freeze each game's clock at its own second (SEED plus the "
                             "secret's place among all codes) and check every transcript "
                             "against the model")
    parser.add_argument("--seed", type=whole_number(0, 2 ** 31), metavar="SEED",
                        help="with --frozen-clock: the first second (default: fixed under "
                             "CI=true, else fresh; printed either way)")
    options = parser.parse_args(argv)
    options.program = os.path.abspath(sys.argv[0])
    if not (os.path.isfile(options.game) and os.access(options.game, os.X_OK)):
        parser.error("no game to play at '%s' (give one with --game)" % options.game)
    if options.secret:
        options.secrets = [options.secret]
    else:
        n = options.sample or len(codes.CODES)
        options.secrets = [codes.CODES[i * len(codes.CODES) // n] for i in range(n)]
    if options.frozen_clock and options.seed is None:
        options.seed = seeds.choose(PROGRAM, replay=replay_words(options))
    return options


def replay_words(options, secret=None):
    """The command that plays the run of `options` again (or, given
    `secret`, its game with that secret), the seed aside."""
    args = ["--game", os.path.abspath(options.game), "--frozen-clock"]
    if secret or options.secret:
        args += ["--secret", secret or options.secret]
    elif options.sample:
        args += ["--sample", str(options.sample)]
    for name, default in (("timeout", GAME_TIMEOUT), ("max_failures", MAX_FAILURES)):
        if getattr(options, name) != default:
            args += ["--" + name.replace("_", "-"), "%g" % getattr(options, name)]
    return seeds.script_words(options.program, args)


def replay_command(options, secret):
    return seeds.command_line(replay_words(options, secret) + ["--seed", str(options.seed)])


def play(options, secret):
    """Plays one game with the honest user for `secret`; returns its Game."""
    t = options.seed + codes.CODES.index(secret) if options.frozen_clock else None
    game, user = Game(secret, clock=t), Player(secret)
    started = time.monotonic()
    deadline = started + options.timeout
    # Pipes are not inherited (PEP 446), so close_fds=False is safe, and it
    # lets subprocess use the cheaper posix_spawn.
    proc = subprocess.Popen([os.path.abspath(options.game)], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, close_fds=False, bufsize=0,
                            env=None if t is None else runner.faketime_env(t))
    output, typed, dialogue = bytearray(), bytearray(), bytearray()
    exited = False  # by itself, within the time
    try:
        # Read until the output ends, answering the user's lines, within the deadline.
        ready = select.poll()
        ready.register(proc.stdout, select.POLLIN)
        while ready.poll(max(deadline - time.monotonic(), 0) * 1000):
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                # Then wait for the exit itself, within what is left of the time.
                with runner.ExitWatch(proc) as watch:
                    exited = watch.wait(max(deadline - time.monotonic(), 0))
                break
            output += chunk
            dialogue += chunk
            answer = user.take(chunk)
            if user.end == ends.GARBLED:
                game.end, game.note = user.end, user.trouble  # the user stops playing
                break
            if len(output) > OUTPUT_LIMIT:
                game.end, game.note = ends.GARBLED, "more than %d bytes of output" % OUTPUT_LIMIT
                break
            typed += answer
            dialogue += answer
            try:
                proc.stdin.write(answer)
            except BrokenPipeError:
                pass  # the game closed its input; what it says or does next tells why
    finally:
        killed = proc.poll() is None
        if killed:
            proc.kill()
        proc.wait()
        proc.stdout.close()
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass
    game.seconds = time.monotonic() - started
    game.guesses, game.reported, game.named = user.guesses, user.reported, user.named
    if len(options.secrets) == 1:
        game.dialogue = bytes(dialogue)

    if game.end:
        pass  # the user stopped playing: settled above
    elif not exited:
        game.end, game.note = ends.TIMEOUT, "no end within %g s" % options.timeout
    elif proc.returncode != 0:
        game.end = ends.BAD_EXIT
        game.note = ("exit status %d" % proc.returncode if proc.returncode > 0
                     else "killed by signal %d" % -proc.returncode)
    elif user.end is None:
        game.end, game.note = ends.GARBLED, "exited without a report"
    else:
        game.end = user.end

    if t is not None:
        # The model, fed what the user typed, must have written every byte the game wrote.
        expected, status = model.play(bytes(typed), generators.glibc(t))
        difference = runner.first_difference(bytes(output), expected)
        if not difference and not killed and status != proc.returncode:
            difference = "exit status %d, expected %d" % (proc.returncode, status)
        if difference:
            game.note += ("; " if game.note else "") + difference
            if game.solved:
                game.end = MODEL_DIFFERS
        if not game.solved:
            game.replay = replay_command(options, secret)
    return game


_worker = {}  # in each worker process: the options, the stop flag, the failure count


def start_worker(options, stop, failures):
    _worker.update(options=options, stop=stop, failures=failures)


def play_in_worker(secret):
    """One game in a worker process; None once the run has stopped."""
    options, stop, failures = _worker["options"], _worker["stop"], _worker["failures"]
    if stop.is_set():
        return None
    game = play(options, secret)
    if not game.solved:
        with failures.get_lock():
            failures.value += 1
            if failures.value == options.max_failures:
                stop.set()
    return game


def play_all(options):
    """Plays every game, `options.jobs` at a time in as many worker processes
    (so that one game's Python work never waits for another's), with a
    progress bar on a terminal; after `options.max_failures` failed games it
    starts no more. Returns the games played, in secret order."""
    processes = multiprocessing.get_context()
    stop, failures = processes.Event(), processes.Value("i", 0)
    shared = argparse.Namespace(**{k: v for k, v in vars(options).items() if k != "csv"})
    games = []
    progress = sys.stderr.isatty()
    began = time.monotonic()
    with concurrent.futures.ProcessPoolExecutor(
            options.jobs, mp_context=processes, initializer=start_worker,
            initargs=(shared, stop, failures)) as pool:
        for game in pool.map(play_in_worker, options.secrets, chunksize=8):
            if game is None:
                continue
            games.append(game)
            if progress:
                done, total = len(games), len(options.secrets)
                rate = done / max(time.monotonic() - began, 1e-9)
                print("\r[%-30s] %d/%d games, %.0f games/s, %.0f s left "
                      % ("#" * (30 * done // total), done, total, rate, (total - done) / rate),
                      end="", file=sys.stderr, flush=True)
    if progress:
        print("\r\033[K", end="", file=sys.stderr, flush=True)
    return sorted(games, key=lambda game: game.secret)


def describe(end):
    return DESCRIPTIONS.get(end, "differs from the model")


def verdict(game, timed=False):
    return "%s: %s after %d guess%s%s%s%s" % (
        game.secret, describe(game.end), game.guesses, "" if game.guesses == 1 else "es",
        ", named %s in %d" % (game.named, game.reported) if game.named else "",
        ", %.3f s" % game.seconds if timed else "", "; " + game.note if game.note else "")


def print_one(game):
    """A one-game run: the dialogue as a terminal would show it, then the verdict."""
    sys.stdout.write(game.dialogue.decode(errors="replace"))
    print("%s\n%s" % ("" if game.dialogue.endswith(b"\n") else "\n", verdict(game, timed=True)))
    if game.replay:
        print("replay: " + game.replay)


def summarize(options, games, elapsed):
    total = len(games)
    print("Kodrell self-play: %d game%s against %s, %d at a time\n"
          % (total, "" if total == 1 else "s", options.game, options.jobs))
    print("How the games ended")
    for end in ENDS + ((MODEL_DIFFERS,) if options.frozen_clock else ()):
        print("  %-26s %6d" % (describe(end), sum(game.end == end for game in games)))
    if total < len(options.secrets):
        print("  %-26s %6d   (stopped after %d failed games)" % (
            "not played", len(options.secrets) - total, options.max_failures))

    failed = [game for game in games if not game.solved]
    if failed:
        print("\nGames that failed")
    for game in failed[:LISTED]:
        print("  " + verdict(game).replace("\n", "\n    "))
        if game.replay:
            print("    replay: " + game.replay)
    if len(failed) > LISTED:
        print("  ... and %d more" % (len(failed) - LISTED))

    needed = sorted(game.reported for game in games if game.solved)
    print("\nGuesses needed, as the game reports them (%d games solved)" % len(needed))
    if len(needed) > 1:
        print("  mean %.3f   median %g   99th percentile %g   maximum %d" % (
            statistics.fmean(needed), statistics.median(needed),
            statistics.quantiles(needed, n=100, method="inclusive")[98], needed[-1]))
    within = sum(n <= 7 for n in needed)
    print("  solved within the promised 7 steps: %d of %d games (%.2f%%)"
          % (within, total, 100.0 * within / total if total else 0.0))
    # The run's speed varies; under a frozen clock the summary must not.
    print("\nSpeed: %.2f s in all, %.0f games/s" % (elapsed, total / elapsed if elapsed else 0),
          file=sys.stderr if options.frozen_clock else sys.stdout)

    if not needed:
        return
    counts = [needed.count(n) for n in range(1, needed[-1] + 1)]
    print("\nGuesses  Games")
    for n, count in enumerate(counts, 1):
        print("  %5d  %-50s %5d  %5.1f%%" % (n, "#" * round(50 * count / max(counts)),
                                            count, 100.0 * count / total))


def write_csv(out, games):
    rows = csv.writer(out, lineterminator="\n")
    rows.writerow(["secret", "end", "reported", "guesses", "seconds", "named", "clock"])
    for game in games:
        rows.writerow([game.secret, game.end, game.reported, game.guesses,
                       "%.4f" % game.seconds, game.named,
                       "" if game.clock is None else game.clock])
    out.close()


def main(argv=None):
    options = parse_arguments(argv)
    began = time.monotonic()
    games = play_all(options)
    elapsed = time.monotonic() - began
    # The file first: a reader that stops early (`| head`) must not cost it.
    if options.csv:
        write_csv(options.csv, games)
    if len(options.secrets) == 1:
        print_one(games[0])
    else:
        summarize(options, games, elapsed)
    return 0 if len(games) == len(options.secrets) and all(g.solved for g in games) else 1


if __name__ == "__main__":
    try:
        status = main()
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader of the output has gone (`| head`, a pager left early):
        # stop without a traceback, and without another at exit's flush.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        status = 1
    sys.exit(status)
