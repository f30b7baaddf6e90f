"""The first rand() after srand(t), on each C library that the game meets.

The game seeds its generator from the clock in whole seconds before every
guess, so under a frozen clock every draw of a game is this one value.
"""

import ctypes
import ctypes.util

_libc = None


def glibc(t):
    """Linux: taken from the C library itself (glibc's additive generator).
    On another Unix this is that system's own rand(): on macOS, the one that
    `macos` computes."""
    global _libc
    if _libc is None:
        _libc = ctypes.CDLL(ctypes.util.find_library("c"))
        _libc.srand.argtypes = [ctypes.c_uint]
        _libc.rand.restype = ctypes.c_int
    _libc.srand(t & 0xFFFFFFFF)
    return _libc.rand()


MINIMAL_STANDARD_MODULUS = 0x7FFFFFFF  # 2**31 - 1


def minimal_standard(x):
    """One step of Park and Miller's "minimal standard" generator,
    16807 * x mod (2**31 - 1), by Schrage's method (127773 = m // 16807,
    2836 = m % 16807), which needs no product wider than 32 bits."""
    hi, lo = divmod(x, 127773)
    x = 16807 * lo - 2836 * hi
    return x + MINIMAL_STANDARD_MODULUS if x < 0 else x


def macos(t):
    """macOS's C library (Apple's libc, from FreeBSD's): srand sets the
    state to the seed, and rand() takes one minimal-standard step from it
    (a state of 0, which the generator would never leave, counts as
    123459876) and returns the new state, RAND_MAX being 2**31 - 1."""
    return minimal_standard((t & 0xFFFFFFFF) or 123459876) % (MINIMAL_STANDARD_MODULUS + 1)


def windows(t):
    """Windows' C runtime: a 32-bit linear congruence, RAND_MAX 32767. The
    same in msvcrt.dll (MinGW's build) and in the Universal CRT that MSVC's
    build links (the forge's Windows job plays against it)."""
    state = ((t & 0xFFFFFFFF) * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


def emscripten(t):
    """emscripten's C library (musl): a 64-bit linear congruence."""
    state = ((t & 0xFFFFFFFF) - 1) & 0xFFFFFFFFFFFFFFFF
    state = (6364136223846793005 * state + 1) & 0xFFFFFFFFFFFFFFFF
    return state >> 33


BY_NAME = {"glibc": glibc, "macos": macos, "windows": windows, "emscripten": emscripten}
