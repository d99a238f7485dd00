#!/usr/bin/env bash
# Times vorn-cli on 1..100,001 K with a 10 K step (100,001 points): median of several runs.
set -euo pipefail
cli=${1:?usage: cli_bench.sh path/to/vorn-cli}
runs=${RUNS:-7}
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$cli" --t0 1 --tend 100001 --step 10 >/dev/null
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
echo "vorn-cli 1..100001 K step 10 (100,001 points): median ${median} ms over ${runs} runs ($(echo $sorted | tr '\n' ' ')ms)"
