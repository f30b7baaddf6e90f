"""Seeds for tests that draw random input, chosen so that any run replays.

A seed given on the command line or in KODRELL_SEED wins. Under CI=true the
fixed CI_SEED is used, so that two CI runs test the same input and a red
run can be replayed as it was; a local run picks a fresh seed, to find new
faults. Either way the seed is printed with the whole command that replays
it, a line that runs as pasted from the repository root.
"""

import os
import random
import shlex
import subprocess
import zipfile

CI_SEED = 20261215

# The repository root, when the toolkit is its kodrell_toolkit/ folder
# (None inside a zip application such as kodrell-selfplay).
_HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(_HERE) if os.path.isdir(_HERE) else None


def from_root(word):
    """`word`, if a path inside the repository, relative to its root."""
    if ROOT and os.path.isabs(word) and os.path.commonpath([ROOT, word]) == ROOT:
        return os.path.relpath(word, ROOT)
    return word


def command_line(words):
    """`words` (VAR=VALUE assignments first, then the command) as one shell
    line, the command's paths inside the repository relative to its root
    (an assignment's value stays as it is: a program may need it whole)."""
    return shlex.join(from_root(word) for word in words)


def script_words(script, args=(), launcher=()):
    """The words that run the Python `script` with `args` from the
    repository root, inside the command `launcher` if one is given: a zip
    application (kodrell-selfplay, which holds the toolkit) as it is, any
    other script with python3 and the toolkit on PYTHONPATH."""
    script = os.path.abspath(script)
    if zipfile.is_zipfile(script):
        return list(launcher) + [script] + list(args)
    return ["PYTHONPATH=."] + list(launcher) + ["python3", script] + list(args)


def choose(test_name, given=None, replay=None):
    """The seed for `test_name`, printed with its replay line: `replay` is
    the command (words, as from script_words) that reruns the test, to which
    KODRELL_SEED is added."""
    if given is None:
        given = os.environ.get("KODRELL_SEED")
    if given is not None:
        seed, why = int(given), "given"
    elif os.environ.get("CI", "").lower() == "true":
        seed, why = CI_SEED, "fixed under CI=true"
    else:
        seed, why = random.SystemRandom().randrange(10 ** 9), "fresh"
    line = "%s seed: %d (%s)" % (test_name, seed, why)
    if replay:
        line += "; replay: " + command_line(["KODRELL_SEED=%d" % seed] + list(replay))
    print(line, flush=True)
    return seed


def run_pasted(line, timeout=300):
    """Runs a printed replay `line` as a person pasting it would: through
    the shell, from the repository root, with no PYTHONPATH of this run's
    and no CI or KODRELL_SEED. Returns the CompletedProcess (text)."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "CI", "KODRELL_SEED")}
    return subprocess.run(line, shell=True, cwd=ROOT, env=env, capture_output=True, text=True,
                          timeout=timeout)
