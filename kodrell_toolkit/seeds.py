"""Seeds for tests that draw random input, chosen so that any run replays.

A seed given on the command line or in KODRELL_SEED wins. Under CI=true the
fixed CI_SEED is used, so that two CI runs test the same input and a red
run can be replayed as it was; a local run picks a fresh seed, to find new
faults. Either way the seed is printed with the command that replays it.
"""

import os
import random

CI_SEED = 20261215


def choose(test_name, given=None, replay_hint=""):
    if given is None:
        given = os.environ.get("KODRELL_SEED")
    if given is not None:
        seed, why = int(given), "given"
    elif os.environ.get("CI", "").lower() == "true":
        seed, why = CI_SEED, "fixed under CI=true"
    else:
        seed, why = random.SystemRandom().randrange(10 ** 9), "fresh"
    print("%s seed: %d (%s); replay with KODRELL_SEED=%d %s"
          % (test_name, seed, why, seed, replay_hint), flush=True)
    return seed
