"""The first rand() after srand(t), on each C library that the game meets.

The game seeds its generator from the clock in whole seconds before every
guess, so under a frozen clock every draw of a game is this one value.
"""

import ctypes
import ctypes.util

_libc = None


def glibc(t):
    """Linux: taken from the C library itself (glibc's additive generator)."""
    global _libc
    if _libc is None:
        _libc = ctypes.CDLL(ctypes.util.find_library("c"))
        _libc.srand.argtypes = [ctypes.c_uint]
        _libc.rand.restype = ctypes.c_int
    _libc.srand(t & 0xFFFFFFFF)
    return _libc.rand()


def windows(t):
    """Windows' C runtime (msvcrt): a 32-bit linear congruence, RAND_MAX 32767."""
    state = ((t & 0xFFFFFFFF) * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


def emscripten(t):
    """emscripten's C library (musl): a 64-bit linear congruence."""
    state = ((t & 0xFFFFFFFF) - 1) & 0xFFFFFFFFFFFFFFFF
    state = (6364136223846793005 * state + 1) & 0xFFFFFFFFFFFFFFFF
    return state >> 33


BY_NAME = {"glibc": glibc, "windows": windows, "emscripten": emscripten}
