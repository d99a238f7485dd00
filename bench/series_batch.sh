#!/usr/bin/env bash
# Times vorn-cli fit on a batch of measured glow curves, --peaks auto: the seven measured curves
# of the tests, and 22 curves (the seven three times, and one more) on two cores against one
# (taskset), the fit's scheduler using the cores the process may run on. Medians of RUNS runs each.
#
# usage: series_batch.sh path/to/vorn-cli path/to/tests/analysis/data
set -euo pipefail
cli=${1:?usage: series_batch.sh path/to/vorn-cli path/to/test/data}
data=${2:?usage: series_batch.sh path/to/vorn-cli path/to/test/data}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seven" "$work/batch"
cp "$data"/*.csv "$work/seven/"
for copy in 1 2 3; do
  for f in "$data"/*.csv; do cp "$f" "$work/batch/$copy-$(basename "$f")"; done
done
cp "$data/salt.csv" "$work/batch/4-salt.csv"

median() { # command...; prints the median wall time in ms of $runs runs
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

options=(--peaks auto --unit counts --beta 60 --format csv)
seven=$(median "$cli" fit "$work/seven" "${options[@]}")
echo "batch of the 7 measured curves, --peaks auto, every core: median ${seven} ms over ${runs} runs"
two=$(median taskset -c 0,1 "$cli" fit "$work/batch" "${options[@]}")
one=$(median taskset -c 0 "$cli" fit "$work/batch" "${options[@]}")
ratio=$(awk -v a="$one" -v b="$two" 'BEGIN { printf "%.2f", a / b }')
echo "22 measured curves, --peaks auto: one core ${one} ms, two cores ${two} ms: ${ratio}x"
