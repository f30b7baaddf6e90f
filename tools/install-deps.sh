#!/usr/bin/env bash
# Installs what the test suite and the benchmark need and this machine lacks
# (only the packages named as arguments, if any).
# As root it uses apt-get; otherwise it prints the command to run.
set -euo pipefail

# Each entry: "<check command>|<Debian package>".
needs=(
  "command -v cmake|cmake"
  "command -v g++|g++"
  "test -e /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 || ls /usr/lib/*/faketime/libfaketime.so.1|faketime"
  "test -e /usr/include/gtest/gtest.h|libgtest-dev"
  "python3 -c 'import pexpect' || /usr/bin/python3 -c 'import pexpect'|python3-pexpect"
  "command -v groff|groff-base"
  "command -v dpkg-shlibdeps|dpkg-dev"
  "command -v valgrind|valgrind"
  "test -x /usr/bin/time|time"
  "command -v clang-tidy|clang-tidy"
  "command -v cppcheck|cppcheck"
  "command -v lintian|lintian"
  "command -v x86_64-w64-mingw32-g++-win32|g++-mingw-w64-x86-64-win32"
  "command -v wine|wine"
  "test -x /usr/lib/wine/wine64|wine64"
  "command -v tmux|tmux"
)

# Arguments name the only packages wanted (`make windows` asks for its
# cross-compiler alone); none means all of the above.
if [ $# -gt 0 ]; then
  wanted=()
  for entry in "${needs[@]}"; do
    for package in "$@"; do
      if [ "${entry##*|}" = "$package" ]; then wanted+=("$entry"); fi
    done
  done
  needs=("${wanted[@]}")
fi

missing=()
for entry in "${needs[@]}"; do
  check=${entry%|*}
  package=${entry##*|}
  bash -c "$check" >/dev/null 2>&1 || missing+=("$package")
done

# The browser build and its tests have their own list (also used by `make web`).
if [ $# -eq 0 ]; then
  bash "$(dirname "$0")/install-web-deps.sh"
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "dependencies: all present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "dependencies: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "dependencies missing; run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
