#!/usr/bin/env bash
# The game builds and plays with nothing but CMake and a C++ compiler.
#
#   bash tests/test_product_build.sh SOURCE_DIR
#
# Configures and builds a fresh copy of the sources, once with plain cmake
# and once with `make play`, in an environment where the test tools cannot be
# found: a PATH that holds only cmake, make and the compiler, and (as root) a
# private mount namespace in which GoogleTest, pexpect, libfaketime and
# valgrind are hidden. Then it plays a scripted game: "++++" wins at once.
set -euo pipefail

src=$(cd "${1:?usage: test_product_build.sh SOURCE_DIR}" && pwd)
source "$(dirname "$0")/common/hide.sh"
hidden_run "$0" "$@"

# Inside the namespace: hide every test tool that exists on this machine.
if [ "$hidden" = 1 ]; then
    hide /usr/include/gtest /usr/include/gmock \
         /usr/lib/x86_64-linux-gnu/cmake/GTest /usr/lib/x86_64-linux-gnu/faketime \
         /usr/lib/python3/dist-packages/pexpect \
         "$(python3 -c 'import os, pexpect; print(os.path.dirname(pexpect.__file__))' 2>/dev/null)" \
         /usr/lib/x86_64-linux-gnu/libgtest.a /usr/lib/x86_64-linux-gnu/libgtest_main.a \
         /usr/bin/valgrind /usr/bin/faketime
else
    echo "product build: not root, so the test tools are hidden only from PATH"
fi

work=$(mktemp -d)
trap '/bin/rm -rf "$work"' EXIT
copy_sources "$src" "$work/src"

# A PATH with the build tools alone (gcc runs its assembler and linker from PATH).
mkdir "$work/bin"
for tool in cmake make c++ g++ cc gcc as ld sh; do
    found=$(command -v "$tool") && ln -s "$(readlink -f "$found")" "$work/bin/$tool"
done
export PATH="$work/bin"

# Prove the hiding before relying on it.
/usr/bin/python3 -c 'import pexpect; pexpect.spawn' 2>/dev/null && [ "$hidden" = 1 ] &&
    { echo "FAIL: pexpect is still importable"; exit 1; }
[ "$hidden" = 1 ] && [ -e /usr/include/gtest/gtest.h ] &&
    { echo "FAIL: GoogleTest is still visible"; exit 1; }
if command -v python3 valgrind faketime >/dev/null 2>&1; then
    echo "FAIL: a test tool is still on PATH"; exit 1
fi

cd "$work/src"

play() { # $1: the game; a scripted win, then the key press
    local out
    out=$(printf '++++\n\n' | "$1")
    case $out in
        *"Good luck!"*"Computer: I found your code "[1-9][0-9][0-9][0-9]" in 1 guesses. Can you beat me?"*"Press [Enter] to exit"*) ;;
        *) echo "FAIL: unexpected game output:"; printf '%s\n' "$out" | tail -5; exit 1 ;;
    esac
}

cmake -S . -B "$work/plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/log" 2>&1 ||
    { cat "$work/log"; echo "FAIL: plain configure"; exit 1; }
cmake --build "$work/plain" >>"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: plain build"; exit 1; }
only_the_game() { # $1: a build folder, $2: how it was made
    local built="" file
    for file in "$1"/*; do [ -f "$file" ] && [ -x "$file" ] && built+="${file##*/} "; done
    [ "$built" = "kodrell " ] || { echo "FAIL: $2 made more than the game: $built"; exit 1; }
}
play "$work/plain/kodrell"
only_the_game "$work/plain" "the plain build"

# make play: the preset play, in build/play.
out=$(printf '++++\n\n' | make -s play 2>&1) ||
    { printf '%s\n' "$out" | tail -20; echo "FAIL: make play"; exit 1; }
case $out in
    *"in 1 guesses. Can you beat me?"*) ;;
    *) printf '%s\n' "$out" | tail -5; echo "FAIL: make play did not reach the game"; exit 1 ;;
esac
only_the_game build/play "make play"

echo "product build: configured, built and played with ${KODRELL_HIDDEN:+GoogleTest, pexpect, libfaketime and valgrind hidden and }only cmake, make and the compiler on PATH"
