"""The code space, the answers, and honest scoring."""

# Four different digits, the first not 0, in ascending order: the table order.
CODES = [str(n) for n in range(1000, 10000) if len(set(str(n))) == 4]

# Every answer one code of four different digits can draw from another,
# pluses first. Three in place with the fourth held elsewhere is impossible.
ANSWERS = ("", "-", "--", "---", "----", "+", "++", "+++",
           "+-", "+--", "+---", "++-", "++--", "++++")


def is_code(text):
    return (len(text) == 4 and text.isascii() and text.isdigit() and text[0] != "0"
            and len(set(text)) == 4)


def score(secret, guess):
    """The feedback line `secret` draws from `guess` (two codes), counted
    directly, position by position."""
    in_place = ((secret[0] == guess[0]) + (secret[1] == guess[1])
                + (secret[2] == guess[2]) + (secret[3] == guess[3]))
    shared = (guess[0] in secret) + (guess[1] in secret) + (guess[2] in secret) + (guess[3] in secret)
    return "+" * in_place + "-" * (shared - in_place)


# Each code as bit sets: its digits (bit d), and its digits in their places
# (bit 10 * place + d). Two codes share as many digits as their digit sets
# share bits, and as many in place as their place sets do.
_DIGITS = {code: sum(1 << int(d) for d in code) for code in CODES}
_PLACES = {code: sum(1 << (10 * i + int(d)) for i, d in enumerate(code)) for code in CODES}


def fitting(codes, guess, line):
    """The codes among `codes` that would answer `guess` with `line` (an
    answer of ANSWERS), in their order: the codes `c` with score(c, guess)
    == line, counted on the bit sets above, some five times faster than
    `score` (the model sweeps every code left with this each turn)."""
    in_place, shared = line.count("+"), len(line)
    digits, places = _DIGITS[guess], _PLACES[guess]
    return [code for code in codes if (_DIGITS[code] & digits).bit_count() == shared
            and (_PLACES[code] & places).bit_count() == in_place]
