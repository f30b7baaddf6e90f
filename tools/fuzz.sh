#!/usr/bin/env bash
# Fuzzes the real game on standard input with AFL++ for a given number of
# seconds, then reports executions, paths, crashes and hangs.
#
#   bash tools/fuzz.sh SECONDS [OUTPUT_DIR]
#
# The game is built unchanged, with AFL++ instrumentation plus AddressSanitizer
# and UndefinedBehaviorSanitizer (so a memory or UB fault aborts and counts as
# a crash), into build-fuzz/. The corpus starts from the fourteen feedback
# lines in tools/fuzz/seeds, and tools/fuzz/kodrell.dict holds the same lines.
# Exit status: 0 when the campaign found no crash and no hang, 1 otherwise.
set -euo pipefail

seconds=${1:?usage: tools/fuzz.sh SECONDS [OUTPUT_DIR]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
out=${2:-$build/out}

if ! command -v afl-fuzz >/dev/null || ! command -v afl-clang-fast++ >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq afl++ >&2
    else
        echo "fuzz.sh: AFL++ missing; run: sudo apt-get install -y afl++" >&2
        exit 2
    fi
fi

# AFL_USE_ASAN/UBSAN make afl-cc add the sanitizers in the form AFL expects
# (UB traps instead of printing and carrying on).
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER=afl-clang-fast++ >/dev/null
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 \
    cmake --build "$build" --target kodrell -j 1 >/dev/null

rm -rf "$out"
# A single instance: the machine is shared. The game reads the clock, so a
# few paths vary from second to second; AFL reports that as stability.
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1
export AFL_NO_UI=1 AFL_SKIP_CRASHES=0
# abort_on_error turns an ASan report into the SIGABRT that AFL counts.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
echo "fuzz.sh: fuzzing $build/kodrell for $seconds s, findings in $out" >&2
afl-fuzz -i "$root/tools/fuzz/seeds" -x "$root/tools/fuzz/kodrell.dict" -o "$out" \
    -t 2000 -m none -V "$seconds" -- "$build/kodrell" >"$build/afl-fuzz.log" 2>&1 || {
    echo "fuzz.sh: afl-fuzz failed; tail of $build/afl-fuzz.log:" >&2
    tail -n 30 "$build/afl-fuzz.log" >&2
    exit 2
}

stats=$out/default/fuzzer_stats
field() { awk -F' *: *' -v k="$1" '$1 == k { print $2 }' "$stats"; }
crashes=$(field saved_crashes); crashes=${crashes:-$(field unique_crashes)}
hangs=$(field saved_hangs); hangs=${hangs:-$(field unique_hangs)}
echo "afl-fuzz:        $(field afl_version)"
echo "run time (s):    $(field run_time)"
echo "executions:      $(field execs_done)"
echo "execs per s:     $(field execs_per_sec)"
echo "paths (corpus):  $(field corpus_count)"
echo "stability:       $(field stability)"
echo "crashes:         $crashes"
echo "hangs:           $hangs"
[ "$crashes" = 0 ] && [ "$hangs" = 0 ]
