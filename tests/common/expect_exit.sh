#!/bin/sh
# usage: expect_exit.sh STATUS PATTERN... -- COMMAND [ARG...]
# Passes when COMMAND exits with STATUS and its output (standard output and
# error together) has a line matching each extended regular expression.
status=$1
shift
patterns=
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
    patterns="$patterns$1
"
    shift
done
shift
output=$("$@" 2>&1)
actual=$?
printf '%s\n' "$output"
failed=0
if [ "$actual" -ne "$status" ]; then
    echo "FAIL: exit status $actual, expected $status"
    failed=1
fi
printf '%s' "$patterns" | while IFS= read -r pattern; do
    printf '%s\n' "$output" | grep -Eq -- "$pattern" || { echo "FAIL: no line matches: $pattern"; exit 1; }
done || failed=1
exit "$failed"
