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
    """The feedback line `secret` draws from `guess`, counted directly."""
    in_place = sum(1 for a, b in zip(secret, guess) if a == b)
    shared = len(set(secret) & set(guess))
    return "+" * in_place + "-" * (shared - in_place)
