#!/usr/bin/env bash
# Installs what `make bench` needs and this machine lacks: callgrind, GNU time
# for peak memory, libfaketime for the frozen clock. As root it uses apt-get;
# otherwise it prints the command to run.
set -euo pipefail

needs=(
  "command -v valgrind|valgrind"
  "test -x /usr/bin/time|time"
  "ls /usr/lib/*/faketime/libfaketime.so.1|faketime"
  "command -v cmake|cmake"
  "command -v g++|g++"
)

missing=()
for entry in "${needs[@]}"; do
  bash -c "${entry%|*}" >/dev/null 2>&1 || missing+=("${entry##*|}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "bench dependencies: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "bench dependencies missing; run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
