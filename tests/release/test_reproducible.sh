#!/usr/bin/env bash
# A release is the same bytes wherever, whenever and by whomever it is
# built: tools/release.sh runs twice on the same commit, in DIR/first and
# then in a folder of another name and depth, with the clock 36 hours ahead
# (libfaketime) and an umask of 077, and the two SHA256SUMS must be equal. A difference is
# explained by diffoscope. The first release stays in DIR/first/out for the
# licence test.
# Usage: test_reproducible.sh SOURCE_DIR DIR
set -euo pipefail
src=$1 dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
first=$dir/first/out
second=$dir/second/built/a-day-and-a-half/later/out
# The clock ahead for every program of the build; file times stay real, so
# that make sees its outputs as newer than its inputs.
shifted=(faketime -f +36h env NO_FAKE_STAT=1 FAKETIME_DONT_FAKE_MONOTONIC=1)

ahead=$(( $("${shifted[@]}" date +%s) - $(date +%s) ))
[ "$ahead" -ge $((35 * 3600)) ] || fail "faketime did not move the clock ahead (by $ahead s)"

rm -rf "$dir"
release() {  # release OUT [COMMAND PREFIX...]
    local out=$1 start=$SECONDS
    shift
    mkdir -p "$(dirname "$out")"
    if ! "$@" bash "$src/tools/release.sh" "$out" >"$out.log" 2>&1; then
        tail -n 30 "$out.log" >&2
        fail "the release in $out failed; its log: $out.log"
    fi
    echo "release in $out: $((SECONDS - start)) s"
}
release "$first"
release "$second" bash -c 'umask 077 && exec "$@"' umask-077 "${shifted[@]}"

# Each release holds its four files and their sums, and nothing else.
for out in "$first" "$second"; do
    (cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "$out/SHA256SUMS does not match its files"
    [ "$(find "$out" -mindepth 1 -printf '%f\n' | sort)" = "$( (echo SHA256SUMS; awk '{print $2}' "$out/SHA256SUMS") | sort)" ] \
        || fail "$out holds more than SHA256SUMS and its files: $(ls "$out")"
    [ "$(wc -l <"$out/SHA256SUMS")" -eq 4 ] || fail "$out/SHA256SUMS does not list four files"
done

if cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
    echo "the same bytes twice:"
    cat "$first/SHA256SUMS"
    rm -rf "$dir/second"
    exit 0
fi
diff "$first/SHA256SUMS" "$second/SHA256SUMS" || true
while read -r _ file; do
    if ! cmp -s "$first/$file" "$second/$file"; then
        echo "diffoscope $file:"
        timeout 300 diffoscope --text - "$first/$file" "$second/$file" | head -n 200 || true
    fi
done <"$first/SHA256SUMS"
fail "two releases of one commit differ (both kept in $dir)"
