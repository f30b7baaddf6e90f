"""The toolkit's generators against the published definitions and, where
the test runs on that system, against its own C library.

Usage: python3 test_generators.py [unittest options]

The model predicts a game from the first rand() after srand(t); a generator
that is off by one step would predict every game wrong on its platform.
A check that needs another system is skipped, with the reason printed.
"""

import ctypes
import ctypes.util
import random
import sys
import unittest

from kodrell_toolkit import generators

# Clock seconds: 0 and the ends of the 32-bit seed, and a spread between.
SECONDS = [0, 1, 2, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF] + \
    random.Random(20270103).sample(range(1 << 32), 2000)


def own_rand(t):
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    libc.srand.argtypes = [ctypes.c_uint]
    libc.rand.restype = ctypes.c_int
    libc.srand(t)
    return libc.rand()


class PublishedValues(unittest.TestCase):
    def test_minimal_standard_reaches_its_check_value(self):
        # Park and Miller (1988): from 1, the 10,000th value is 1043618065.
        x = 1
        for _ in range(10000):
            x = generators.minimal_standard(x)
        self.assertEqual(x, 1043618065)

    def test_minimal_standard_by_schrage_is_the_product_mod_m(self):
        m = generators.MINIMAL_STANDARD_MODULUS
        for x in [1, 2, 127773, 127774, m - 1] + SECONDS[7:200]:
            if 0 < x < m:
                self.assertEqual(generators.minimal_standard(x), 16807 * x % m, x)

    def test_windows_first_draw_after_srand_1(self):
        # The well-known first rand() of Microsoft's C runtime after srand(1).
        self.assertEqual(generators.windows(1), 41)

    def test_every_draw_is_within_rand_max(self):
        for name, draw, rand_max in [("macos", generators.macos, 0x7FFFFFFF),
                                     ("windows", generators.windows, 0x7FFF),
                                     ("emscripten", generators.emscripten, 0x7FFFFFFF)]:
            with self.subTest(generator=name):
                self.assertTrue(all(0 <= draw(t) <= rand_max for t in SECONDS))


class ThisSystemsLibrary(unittest.TestCase):
    def test_macos_generator_is_this_macs_rand(self):
        if sys.platform != "darwin":
            self.skipTest("needs macOS's C library; this is %s" % sys.platform)
        for t in SECONDS:
            self.assertEqual(generators.macos(t), own_rand(t), "srand(%d)" % t)


if __name__ == "__main__":
    unittest.main(verbosity=2)
