#!/usr/bin/env bash
# `make install` into a staging folder and `make uninstall` from it
# (tools/install.sh, which the Makefile's verbs run): the game lands in
# bin/, its page in share/man/man6/, its metainfo in share/metainfo/, the
# installed game plays; an uninstall
# asked for another DESTDIR refuses and touches nothing; the right one
# empties the staging folder and leaves alone a file of the same name at
# the prefix itself, outside the staging folder.
# Usage: test_install.sh <source dir> <build dir> <page in the source tree>
set -euo pipefail
src=$1 build=$2 page=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install=(bash "$src/tools/install.sh")

# The prefix is a real folder that holds a kodrell of someone else's.
prefix=$work/prefix stage=$work/stage
mkdir -p "$prefix/bin" "$stage"
echo "someone else's kodrell" >"$prefix/bin/kodrell"
cp -p "$prefix/bin/kodrell" "$work/decoy"

"${install[@]}" install "$build" "$stage" "$prefix" >"$work/log" 2>&1 \
    || fail "install failed:"$'\n'"$(cat "$work/log")"
staged=$stage$prefix
[ -x "$staged/bin/kodrell" ] || fail "bin/kodrell missing or not executable: $(find "$stage")"
cmp -s "$page" "$staged/share/man/man6/kodrell.6" || fail "installed page differs from $page"
metainfo=("$staged"/share/metainfo/*.metainfo.xml)
grep -q '<component type="console-application">' "${metainfo[0]}" \
    || fail "no console application's metainfo in share/metainfo: $(find "$stage")"
# One winning answer, then the key press that the closing waits for.
status=0
out=$(printf '++++\n\n' | "$staged/bin/kodrell") || status=$?
[ "$status" -eq 0 ] || fail "installed game exited with status $status"
grep -Eq '^Make a feedback: Computer: I found your code [1-9][0-9]{3} in 1 guesses\. Can you beat me\?$' \
  <<<"$out" || fail "no win report in:"$'\n'"$out"

listing() { (cd "$1" && find . | sort); }
before=$(listing "$work")
status=0
"${install[@]}" uninstall "$build" "$work/other" "$prefix" >"$work/log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "uninstall with another DESTDIR did not refuse:"$'\n'"$(cat "$work/log")"
grep -q "refused: the last make install was into DESTDIR='$stage'" "$work/log" \
    || fail "the refusal does not say where the install went:"$'\n'"$(cat "$work/log")"
[ "$(listing "$work")" = "$before" ] || fail "a refused uninstall changed files:"$'\n'"$(
    diff <(echo "$before") <(listing "$work"))"

"${install[@]}" uninstall "$build" "$stage" "$prefix" >"$work/log" 2>&1 \
    || fail "uninstall failed:"$'\n'"$(cat "$work/log")"
[ -z "$(ls -A "$stage")" ] || fail "uninstall left in the staging folder: $(cd "$stage" && find . -mindepth 1)"
cmp -s "$work/decoy" "$prefix/bin/kodrell" || fail "uninstall touched $prefix/bin/kodrell, outside DESTDIR"
echo "install and uninstall OK"
