#!/bin/sh
# kodrell-selfplay whose reader has gone before it writes (`| head`, a pager
# left early): it stops without a traceback, and its --csv file is whole.
#
#   test_reader_gone.sh WORK_DIR SELFPLAY_COMMAND...
set -u
work=$1
shift
rm -rf "$work" && mkdir -p "$work" && mkfifo "$work/reader-gone" || exit 1
# The tool starts only once the reader has closed its end of the pipe.
{ read -r _ <"$work/reader-gone"; exec "$@" --secret 4821 --csv "$work/games.csv"; } \
    2>"$work/stderr" | { exec 0<&-; echo >"$work/reader-gone"; }
if [ -s "$work/stderr" ]; then
    echo "FAIL: it wrote to standard error:"
    cat "$work/stderr"
    exit 1
fi
# The game's row, its secret named (how it ended moves with the clock).
if ! awk -F, '$1 == "4821" && $6 == "4821" { found = 1 } END { exit !found }' "$work/games.csv"; then
    echo "FAIL: the CSV file lacks the game:"
    cat "$work/games.csv"
    exit 1
fi
echo "reader gone: no traceback, the CSV file whole"
