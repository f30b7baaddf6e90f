#!/usr/bin/env bash
# The native tier needs none of the other platforms' tools.
#
#   bash tests/test_check_tier.sh SOURCE_DIR
#
# As root, in a private mount namespace, hides every program that the
# Windows, browser and libc++ builds, the Debian packages and the static checks
# look for (the list is tools/install_deps.sh's)
# and where their packages keep the rest, proves that none can be run, then
# in a fresh copy of the sources configures and builds the native tier as
# `make check` does, lists its tests (none of another platform's) and runs
# one of them. The whole suite runs in `make check` itself, not again here.
# Not as root: skipped (status 77).
set -euo pipefail

src=$(cd "${1:?usage: test_check_tier.sh SOURCE_DIR}" && pwd)
source "$(dirname "$0")/common/hide.sh"
hidden_run "$0" "$@"
if [ "$hidden" != 1 ]; then
    echo "check tier: skipped, hiding tools needs root and unshare"
    exit 77
fi

mapfile -t tools < <(bash "$src/tools/install_deps.sh" --programs windows wine web chromium browsers \
    lint debian libcxx)
[ ${#tools[@]} -gt 0 ] || { echo "FAIL: install_deps.sh names no program to hide"; exit 1; }
for tool in "${tools[@]}"; do
    found=$(command -v "$tool" || true)
    [ -n "$found" ] && hide "$found"
done
hide /usr/bin/x86_64-w64-mingw32-* /usr/bin/wine* /usr/bin/em* \
     /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /usr/lib/gcc/x86_64-w64-mingw32 \
     /usr/x86_64-w64-mingw32 /usr/share/emscripten /usr/share/nodejs /usr/lib/node_modules \
     /usr/lib/chromium /usr/lib/firefox-esr /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1
for tool in "${tools[@]}"; do
    if runnable "$tool" || { [[ $tool == /* ]] && [ -x "$tool" ]; }; then
        echo "FAIL: $tool can still be run"; exit 1
    fi
done

work=$(mktemp -d)
trap '/bin/rm -rf "$work"' EXIT
copy_sources "$src" "$work/src"
cd "$work/src"

# What `make check` configures and builds (preset check), one job at a time:
# the rest of `make test` runs beside it on the same cores.
start=$(date +%s)
if ! { cmake --preset check && cmake --build --preset check -j 1; } >"$work/log" 2>&1; then
    tail -60 "$work/log"
    echo "FAIL: configuring and building the native tier with the other platforms' tools hidden"
    exit 1
fi
built=$(( $(date +%s) - start ))

cd build/check
ctest --show-only=json-v1 >"$work/tests.json"
python3 - "$work/tests.json" <<'EOF'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
labels = lambda test: next((p["value"] for p in test.get("properties", [])
                            if p["name"] == "LABELS"), [])
others = [t["name"] for t in tests if {"windows", "web"} & set(labels(t))]
if not tests or others:
    sys.exit("FAIL: the native tier lists %d tests, of other platforms: %s" % (len(tests), others))
print("check tier: %d tests listed, %d of them in make check"
      % (len(tests), sum("slow" not in labels(t) for t in tests)))
EOF
ctest -R '^ten_turns$' --output-on-failure >"$work/log" 2>&1 ||
    { cat "$work/log"; echo "FAIL: ten_turns with the other platforms' tools hidden"; exit 1; }
echo "check tier: configured and built in ${built} s and ran ten_turns with" \
     "${tools[*]##*/} hidden"
