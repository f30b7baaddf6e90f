#!/usr/bin/env bash
# The quick tier built with clang++ and libc++ (preset libcxx, the C++
# library of macOS), and its games against the libstdc++ build's.
#
#   bash tests/test_libcxx_tier.sh SOURCE_DIR PYTHON REFERENCE_GAME
#
# Configures and builds preset libcxx in SOURCE_DIR/build/libcxx (GoogleTest
# built there from its sources, warnings as errors), runs its quick tier,
# then plays the same random streams on its game and on REFERENCE_GAME under
# the frozen clock: the bytes and exit status must be the same; and the
# worst turn keeps its instruction budget with libc++ as with libstdc++.
set -euo pipefail
src=${1:?usage: test_libcxx_tier.sh SOURCE_DIR PYTHON REFERENCE_GAME}
python=${2:?} reference=${3:?}
cd "$src"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Two jobs: the rest of `make test` runs beside it.
if ! { cmake --preset libcxx && cmake --build --preset libcxx -j 2; } >"$log" 2>&1; then
    tail -40 "$log"
    echo "FAIL: configuring and building preset libcxx (clang++, libc++)"
    exit 1
fi
ctest --preset libcxx -j 2 >"$log" 2>&1 || { cat "$log"; echo "FAIL: the quick tier under libc++"; exit 1; }
grep -E '^[0-9]+% tests passed' "$log" | sed 's/^/libc++ tier: /'
PYTHONPATH=$src "$python" tests/common/same_games.py "$reference" build/libcxx/kodrell
PYTHONPATH=$src "$python" bench/bench.py --worst-turn build/libcxx
