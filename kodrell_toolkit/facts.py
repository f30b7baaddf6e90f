"""The game's texts, its codes and honest scoring, as JSON, for the tests
that are not in Python (the page's, in tests/web): they import these rather
than write a game text or the scoring rule again.

    python3 -m kodrell_toolkit.facts [--secret CODE]...

Prints one JSON object:
  codes    the 4536 codes, in table order
  answers  the fourteen answers
  texts    the game's fixed texts: rules, prompt, rejection, closing,
           ten_turn_closing, liar, no_candidate; and the lines of a turn as
           templates, %d for a number and %s for a code: guess, count,
           listing, win
  honest   for each --secret: {code: the true answer to that code as a guess}
Run it with the source tree on PYTHONPATH.
"""

import argparse
import json
import sys

from . import codes, model

TEXTS = {
    "rules": model.RULES_TEXT, "prompt": model.PROMPT, "rejection": model.REJECTION,
    "closing": model.CLOSING, "ten_turn_closing": model.TEN_TURN_CLOSING,
    "liar": model.LIAR, "no_candidate": model.NO_CANDIDATE,
    "guess": model.GUESS, "count": model.COUNT, "listing": model.LISTING, "win": model.WIN,
}


def main(argv=None):
    parser = argparse.ArgumentParser(description="The game's texts, codes and scoring as JSON.")
    parser.add_argument("--secret", action="append", default=[], type=str,
                        help="add the true answer to every guess for this code")
    args = parser.parse_args(argv)
    for secret in args.secret:
        if not codes.is_code(secret):
            parser.error("not a code: %s" % secret)
    json.dump({
        "codes": codes.CODES,
        "answers": list(codes.ANSWERS),
        "texts": {name: text.decode("ascii") for name, text in TEXTS.items()},
        "honest": {secret: {guess: codes.score(secret, guess) for guess in codes.CODES}
                   for secret in args.secret},
    }, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
