#!/usr/bin/env bash
# Installs what the browser build and its tests need and this machine lacks:
# Debian's emscripten and chromium, and npm (the npm packages themselves come
# from web/package-lock.json through `npm ci` in the build). As root it uses
# apt-get; otherwise it prints the command to run.
set -euo pipefail

needs=(
  "command -v emcc|emscripten"
  "test -x /usr/bin/chromium|chromium"
  "command -v npm|npm"
)

missing=()
for entry in "${needs[@]}"; do
  check=${entry%|*}
  package=${entry##*|}
  bash -c "$check" >/dev/null 2>&1 || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "browser build dependencies: all present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "browser build dependencies: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "browser build dependencies missing; run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
