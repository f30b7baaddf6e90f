#!/usr/bin/env bash
# The manual page: formats without a single groff warning, fits an 80-column
# terminal, carries the project's version, and its table of answers lists
# exactly the answers that the game's own rules text shows.
# Usage: test_man_page.sh <page> <version> <kodrell binary>
set -euo pipefail
page=$1 version=$2 game=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

# Run the preprocessors that man(1) would, as named on the page's first line
# ('\" t for tbl).
pre=()
first=$(head -n 1 "$page")
if [[ $first =~ ^\'\\\"\ ([a-z]+)$ ]]; then
  letters=${BASH_REMATCH[1]}
  for ((i = 0; i < ${#letters}; i++)); do
    case ${letters:i:1} in
      t) pre+=(-t) ;; e) pre+=(-e) ;; p) pre+=(-p) ;; g) pre+=(-g) ;; r) pre+=(-R) ;;
      *) fail "unknown preprocessor '${letters:i:1}' on the first line" ;;
    esac
  done
fi
# Without the mark man(1) would show the table's raw source.
if grep -q '^\.TS' "$page" && [[ " ${pre[*]-} " != *" -t "* ]]; then
  fail "the page has a table but its first line does not ask for tbl ('\\\" t)"
fi

warnings=$(groff "${pre[@]}" -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warnings:"$'\n'"$warnings"

# man(1) sets the line length to the terminal width less two.
wide=$(groff "${pre[@]}" -man -Tascii -rLL=78n "$page" 2>/dev/null \
  | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' | awk 'length($0) > 80')
[ -z "$wide" ] || fail "lines wider than 80 columns:"$'\n'"$wide"

th=$(grep -m1 '^\.TH ' "$page")
[[ $th == *"\"Kodrell $version\""* ]] || fail "title line does not name version $version: $th"

# Answers in the page's table of answers (the rows below its heading), as typed.
page_answers=$(sed -n '/^Answer;Meaning$/,/^\.TE/{/^Answer;/d;/;/p}' "$page" \
  | cut -d';' -f1 | sed 's/\\-/-/g; s/\\fI(empty)\\fP//')
# Answers in the rules text: the bracketed lines, "[ ]" standing for the empty line.
# The rules text ends before the first guess: read no further (a game gone
# wrong may print without end), and give the game 10 s at most.
game_answers=$({ timeout 10 "$game" </dev/null || true; } \
  | sed -n '/^Computer:/q; s/^\[\(.*\)\]$/\1/p' | sed 's/^ $//')
[ "$(printf '%s\n' "$game_answers" | wc -l)" -eq 14 ] \
  || fail "expected 14 answers in the rules text, got:"$'\n'"$game_answers"
[ "$page_answers" = "$game_answers" ] \
  || fail "page table and rules text differ:"$'\n'"$(diff <(echo "$page_answers") <(echo "$game_answers"))"
echo "man page OK"
