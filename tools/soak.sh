#!/usr/bin/env bash
# The flake soak: the tests that start Wine, node or a browser, each run
# RUNS times in a row (ctest --repeat until-fail) while stress-ng keeps
# every core busy at the lowest priority, as on a loaded CI machine.
# Prints, for each label, the runs, passes and failures of every test, the
# wall time and the load average seen; exits 1 if any run failed.
#
#   bash tools/soak.sh BUILD [RUNS [LABEL...]]   (default: 20 runs; windows web)
#
# BUILD must be configured with both platforms' tests (`make soak` does so
# and installs stress-ng first). JOBS tests run at once (default: cores),
# as in `make test`. A LABEL is a CTest label pattern ('windows|web' runs
# both side by side). The log of each is kept in BUILD/soak-LABEL.log.
set -euo pipefail
build=$(cd "${1:?usage: soak.sh BUILD [RUNS [LABEL...]]}" && pwd)
runs=${2:-20}
shift $(($# < 2 ? $# : 2))
labels=("$@")
[ ${#labels[@]} -gt 0 ] || labels=(windows web)
# The cores this may run on: fewer than the machine's under taskset.
cores=$(nproc)
jobs=${JOBS:-$cores}
command -v stress-ng >/dev/null || { echo "soak: no stress-ng; run: bash tools/install_deps.sh soak" >&2; exit 1; }

# The load: one CPU worker per core, niced so that it takes only idle time
# from anything else on the machine; and a sampler of the load average.
nice -n 19 stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
stress=$!
samples=$(mktemp)
( while :; do cut -d' ' -f1 /proc/loadavg >>"$samples"; sleep 10; done ) &
sampler=$!
stop() {
  kill "$stress" "$sampler" 2>/dev/null || true
  wait "$stress" "$sampler" 2>/dev/null || true
  rm -f "$samples"
}
trap stop EXIT
trap 'exit 130' INT TERM

# Load average over the samples taken since line $1: "min mean max".
load_since() {
  tail -n "+$1" "$samples" | awk 'NR == 1 || $1 < lo { lo = $1 } $1 > hi { hi = $1 }
    { sum += $1 } END { if (NR) printf "%.1f %.1f %.1f\n", lo, sum / NR, hi; else print "- - -" }'
}

failed=0
summary=()
for label in "${labels[@]}"; do
  log=$build/soak-${label//[^A-Za-z0-9_]/-}.log
  first=$(($(wc -l <"$samples") + 1))
  cut -d' ' -f1 /proc/loadavg >>"$samples"
  began=$SECONDS
  status=0
  ctest --test-dir "$build" -L "$label" -j "$jobs" --repeat "until-fail:$runs" \
    --output-on-failure >"$log" 2>&1 || status=$?
  wall=$((SECONDS - began))
  cut -d' ' -f1 /proc/loadavg >>"$samples"
  read -r lo mean hi < <(load_since "$first")
  [ "$status" -eq 0 ] || failed=1
  summary+=("label $label: $runs runs asked, ${wall} s wall, load average (1 min) $lo min, $mean mean, $hi max; ctest status $status")
  # One line per repetition: "Test #N: name .... Passed|***Failed|***Timeout".
  while read -r name passes fails; do
    summary+=("  $name: $((passes + fails)) runs, $passes passed, $fails failed")
  done < <(awk '/Test +#[0-9]+: / {
      name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      if (!(name in seen)) { seen[name] = 1; order[++n] = name }
      if ($0 ~ / Passed /) pass[name]++; else fail[name]++
    } END { for (i = 1; i <= n; i++) print order[i], pass[order[i]] + 0, fail[order[i]] + 0 }' "$log")
done

printf '%s\n' "soak: $cores cores, stress-ng --cpu $cores at nice 19, $jobs tests at a time" "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "soak: a run failed; its output is in $build/soak-*.log"
  exit 1
fi
