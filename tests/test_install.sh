#!/usr/bin/env bash
# `cmake --install` into a staging root: the game lands in bin/, its page in
# share/man/man6/, and the installed game plays.
# Usage: test_install.sh <cmake> <build dir> <page in the source tree>
set -euo pipefail
cmake=$1 build=$2 page=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage "$cmake" --install "$build" --prefix /usr --config Release >/dev/null
[ -x "$stage/usr/bin/kodrell" ] || fail "usr/bin/kodrell missing or not executable"
[ -f "$stage/usr/share/man/man6/kodrell.6" ] || fail "usr/share/man/man6/kodrell.6 missing"
cmp -s "$page" "$stage/usr/share/man/man6/kodrell.6" || fail "installed page differs from $page"

# One winning answer, then the key press that the closing waits for.
status=0
out=$(printf '++++\n\n' | "$stage/usr/bin/kodrell") || status=$?
[ "$status" -eq 0 ] || fail "installed game exited with status $status"
grep -Eq '^Make a feedback: Computer: I found your code [1-9][0-9]{3} in 1 guesses\. Can you beat me\?$' \
  <<<"$out" || fail "no win report in:"$'\n'"$out"
echo "install OK"
