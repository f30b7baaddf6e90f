"""Input cases that every build's transcript tests play: the native game,
the browser build under node and the Windows build under Wine.

Each case is the bytes fed to standard input. A test feeds them to its build
and compares the output with the model's game for the input as that build's
C library delivers it (on Windows: CR LF folded, cut at Ctrl-Z), so one
table serves every platform and a case added here runs on all of them.
"""

# Frozen clock seconds the transcript tests play at; each gives a different
# first guess and game path on every C library the game meets.
TIMES = (1000000000, 1234567890, 1609459200, 1700000000)

# Lines that pass the acceptance rule but are none of the fourteen answers:
# each ends the game with the liar report.
LIES = [b"-+", b"+++-", b"+ ", b" +", b"+-+", b"-+-", b"x+", b"1-", b"++-+"]

# Lines that the feedback prompt refuses and asks again: too long, or
# without a sign.
REFUSED = [b"+++++", b"++++ ", b"--- -", b"[ ]", b"xxxx", b" ", b"    ", b"abc",
           b"12345", b"\t"]

# Where the input ends.
END_OF_INPUT = [
    b"",              # nothing: every read is an empty line
    b"--\n",          # after a complete line
    b"-",             # in the middle of an accepted line
    b"--\n+",         # in the middle of a later accepted line
    b"xx",            # in the middle of a refused line
    b"--\nxxxxx",     # mid refused line after an accepted one
    b"xxxxx\n",       # after a complete refused line
    b"++++\n",        # before the key press
    b"++++",          # the winning line itself unfinished
]

# Carriage returns and Ctrl-Z (0x1A). The game drops one CR at the end of a
# line; Windows' text mode first folds CR LF into LF and ends the input at
# Ctrl-Z, which elsewhere is just a byte of the line.
LINE_ENDS = [
    b"\r\n\r\n\r\n",        # empty lines
    b"++++\r\n\r\n",        # a win in CR LF
    b"+\r",                 # input ends after the CR
    b"+\r\r\n\n",           # the second CR stays (a lie, but not on Windows)
    b"+\r\r\r\n\n",         # CRs left after folding as well
    b"\r\r\r\r\r\n\n",      # five characters, one dropped: refused
    b"\r\r\n+\r\n",
    b"--\n\x1a++++\n",      # Ctrl-Z after a whole line
    b"--\r\n+\x1a\n",       # inside a line
    b"xx\x1axx\n",
    b"\x1a\n++++\n",        # first of all
    b"+\r\x1a",
]
