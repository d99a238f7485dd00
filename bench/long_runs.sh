#!/usr/bin/env bash
# Long Runs in the window and in vorn-cli, one process per Run: medians of the window's Run time,
# the time to its progress display, the longest gap between two progress updates and the peak
# memory, for 10^5, 10^6 and 10^7 points; then vorn-cli's first byte, time and peak memory for
# 10^5 and 10^8 points. Run it under a real X server or with QT_QPA_PLATFORM=offscreen:
#   xvfb-run bash bench/long_runs.sh build
set -euo pipefail
build=${1:-build}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

window_runs() { # POINTS REPETITIONS
  local out
  out=$(for _ in $(seq "$2"); do "$build/bench/vorn_window_long_run" "$1" 2>/dev/null; done)
  local run shown gap memory
  run=$(grep -o 'Run [0-9]* ms' <<<"$out" | awk '{ print $2 }' | median)
  shown=$(grep -o 'progress display at -\?[0-9]* ms' <<<"$out" | awk '{ print $4 }' | median)
  gap=$(grep -o 'longest gap [0-9]* ms' <<<"$out" | awk '{ print $3 }' | median)
  memory=$(grep -o 'peak memory [0-9]* MiB' <<<"$out" | awk '{ print $3 }' | median)
  echo "window, $1 points ($2 runs): Run $run ms, progress display at $shown ms," \
    "longest gap $gap ms, peak memory $memory MiB"
  echo "$run" >"$work/run-$1"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
window_runs 100001 5
window_runs 1000001 3
window_runs 10000001 3
echo "window, 10^7 / 10^5 points: $(awk -v a="$(cat "$work/run-10000001")" \
  -v b="$(cat "$work/run-100001")" 'BEGIN { printf "%.0f", a / b }')x"

for points in 100001 100000001; do
  for _ in 1 2 3; do
    "$build/bench/vorn_cli_stream_timing" "$build/cli/vorn-cli" --t0 1 --tend "$points" \
      --step 10000
  done | sed "s/^/vorn-cli, $points points: /"
done
