#!/usr/bin/env bash
# `make check`, the native suite, needs none of the other platforms' tools.
#
#   bash tests/check_tier_test.sh SOURCE_DIR
#
# As root, in a private mount namespace, hides Wine, MinGW-w64, emscripten,
# node and npm, tmux and the browsers with their drivers, proves that none can
# be found, then runs `make check` in a fresh copy of the sources and reports
# its wall time, build included. Not as root: skipped (status 77).
set -euo pipefail

src=$(cd "${1:?usage: check_tier_test.sh SOURCE_DIR}" && pwd)
source "$(dirname "$0")/hide.sh"
hidden_run "$0" "$@"
if [ "$hidden" != 1 ]; then
    echo "check tier: skipped, hiding tools needs root and unshare"
    exit 77
fi

# The other platforms' programs, and where their packages keep the rest.
tools=(wine wine64 wineserver tmux emcc em++ node nodejs npm npx
       chromium firefox firefox-esr WebKitWebDriver Xvfb xvfb-run
       x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-gcc x86_64-w64-mingw32-objdump)
for tool in "${tools[@]}" ; do
    found=$(command -v "$tool" || true)
    [ -n "$found" ] && hide "$found"
done
hide /usr/bin/x86_64-w64-mingw32-* /usr/bin/wine* /usr/bin/em* \
     /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /usr/lib/gcc/x86_64-w64-mingw32 \
     /usr/x86_64-w64-mingw32 /usr/share/emscripten /usr/share/nodejs /usr/lib/node_modules \
     /usr/lib/chromium /usr/lib/firefox-esr /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1
for tool in "${tools[@]}"; do
    if runnable "$tool"; then
        echo "FAIL: $tool can still be run"; exit 1
    fi
done

work=$(mktemp -d)
trap '/bin/rm -rf "$work"' EXIT
copy_sources "$src" "$work/src"
cd "$work/src"

# The inner suite hides its own tools afresh (the product build's test). One
# job at a time: the outer suite runs beside it on the same cores.
start=$(date +%s)
if ! env -u KODRELL_HIDDEN make check JOBS=1 BUILD="$work/build" >"$work/log" 2>&1; then
    tail -60 "$work/log"
    echo "FAIL: make check with the other platforms' tools hidden"
    exit 1
fi
seconds=$(( $(date +%s) - start ))
grep -E "tests passed|Total Test time" "$work/log"
if grep -qiE "wine|mingw|emcc|emscripten|chromium|firefox|webkit" "$work/build/CTestTestfile.cmake" \
        "$work/build"/tests/CTestTestfile.cmake; then
    echo "FAIL: the native suite registered another platform's test"; exit 1
fi
echo "check tier: make check passed in ${seconds} s (build included) with Wine, MinGW-w64," \
     "emscripten, node, npm, tmux and the browsers hidden"
