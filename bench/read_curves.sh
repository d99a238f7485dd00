#!/usr/bin/env bash
# The reader of measured curves on files of 1,000,000 and 10,000,000 lines ("T,I" and lines such
# as "300.0000,1.39218e-08", 18 bytes on average): the median time of reading each against
# `wc -l` on the same file, and the reading process's peak memory per point.
#
# usage: read_curves.sh path/to/vorn_read_timing
set -euo pipefail
timing=${1:?usage: read_curves.sh path/to/vorn_read_timing}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { # command...; prints the median wall time in ms of $runs runs
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 100000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" |
    awk '{ printf "%.1f", $1 / 10 }'
}

for points in 1000000 10000000; do
  file="$work/$points.csv"
  awk -v n="$points" 'BEGIN {
    srand(7); print "T,I";
    for (i = 0; i < n; i++) {
      T = 300 + 300 * i / (n - 1);
      printf "%.4f,%.6g\n", T, 1000 * exp(-((T - 450) / 30)^2) * (1 + 0.005 * rand());
    }
  }' >"$file"
  wc=$(median wc -l "$file")
  line=$("$timing" "$file" "$runs")
  read_ms=$(echo "$line" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')
  ratio=$(awk -v a="$read_ms" -v b="$wc" 'BEGIN { printf "%.1f", a / b }')
  echo "$points points, $(stat -c %s "$file") bytes: ${line#*: }; wc -l ${wc} ms: ${ratio}x"
done
