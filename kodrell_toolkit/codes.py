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
    directly. Spelt out position by position rather than built from sets:
    the model sweeps every code left with it each turn, and this form takes
    some 40% of the time."""
    in_place = ((secret[0] == guess[0]) + (secret[1] == guess[1])
                + (secret[2] == guess[2]) + (secret[3] == guess[3]))
    shared = (guess[0] in secret) + (guess[1] in secret) + (guess[2] in secret) + (guess[3] in secret)
    return "+" * in_place + "-" * (shared - in_place)
