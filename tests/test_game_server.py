"""kodrell_toolkit.runner.GameServer, which plays the node build's games in
one process: an answer, a game whose output passes its limit, a server that
does not answer in time, and one that ends, each against a small fake server
that speaks the same requests and answers as node_game.cjs.

Usage: python3 test_game_server.py [unittest options]
"""

import sys
import time
import unittest

from kodrell_toolkit import runner

# Echoes a game's input as its output and "err" on standard error; by the
# clock second: 1 answers "over", 2 never answers, 3 ends the server.
FAKE = r"""
import sys
stdin, stdout = sys.stdin.buffer, sys.stdout.buffer
for line in iter(stdin.readline, b""):
    seconds, size, limit = line.split()
    data = stdin.read(int(size))
    if seconds == b"2":
        stdin.read()
    if seconds == b"3":
        sys.exit(5)
    status = b"over" if seconds == b"1" else b"0"
    stdout.write(b"%s %d 3\n" % (status, len(data)) + data + b"err")
    stdout.flush()
"""


class GameServerTest(unittest.TestCase):
    def setUp(self):
        self.server = runner.GameServer([sys.executable, "-c", FAKE])
        self.addCleanup(self.server.close)

    def test_games_one_after_another(self):
        for data, t in ((b"+-\n" * 5000, 1234), (b"", None)):
            self.assertEqual(self.server.play(data, t, 30, 1 << 20),
                             runner.Result(data, b"err", 0, None))

    def test_a_game_over_its_limit_stops_the_server(self):
        result = self.server.play(b"xyz", 1, 30, 2)
        self.assertEqual(result, runner.Result(b"xyz", b"err", None, "more than 2 bytes of output"))
        self.assertIsNotNone(self.server._proc.poll())

    def test_a_server_that_does_not_answer_is_killed_in_time(self):
        started = time.monotonic()
        result = self.server.play(b"x", 2, 0.5, 100)
        self.assertEqual(result.killed, "still running after 0.5 s")
        self.assertLess(time.monotonic() - started, 10)
        self.assertIsNotNone(self.server._proc.poll())

    def test_a_server_that_ends_is_reported(self):
        result = self.server.play(b"x", 3, 30, 100)
        self.assertRegex(result.killed, r"^the game server ended \(status 5\)")


if __name__ == "__main__":
    unittest.main()
