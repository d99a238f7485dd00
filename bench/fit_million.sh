#!/usr/bin/env bash
# vorn-cli fit on a curve of 1,000,000 points (three first-order peaks with 0.5 % noise, 300-600 K):
# the whole run, reading included, and the fit's peak memory, for --peaks 3 and --peaks auto.
# Median of several runs.
#
# usage: fit_million.sh path/to/vorn-cli path/to/vorn_cli_stream_timing
set -euo pipefail
cli=${1:?usage: fit_million.sh path/to/vorn-cli path/to/vorn_cli_stream_timing}
timing=${2:?usage: fit_million.sh path/to/vorn-cli path/to/vorn_cli_stream_timing}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A first-order peak in Randall-Wilkins form with the usual asymptotic integral,
# int[T0..T] exp(-E/kT') dT' ~ (k T^2 / E) exp(-E/kT) (1 - 2kT/E), which is close enough for a
# timing; the noise the same on every run (srand with a fixed number).
awk 'BEGIN {
  srand(7); k = 8.617333e-5; beta = 1;
  n = split("1.0 1.2 1.4", E, " "); split("1e11 1e12 1e13", s, " "); split("1 0.6 0.8", a, " ");
  print "T,I";
  for (i = 0; i < 1000000; i++) {
    T = 300 + 300 * i / 999999; y = 0;
    for (j = 1; j <= n; j++) {
      x = E[j] / (k * T);
      integral = k * T * T / E[j] * exp(-x) * (1 - 2 / x);
      y += a[j] * 1e3 * exp(-x + log(s[j])) * exp(-s[j] / beta * integral);
    }
    u1 = rand(); u2 = rand();
    noise = sqrt(-2 * log(u1 + 1e-300)) * cos(6.283185307 * u2);
    printf "%.4f,%.6g\n", T, y * (1 + 0.005 * noise);
  }
}' >"$work/million.csv"

for peaks in 3 auto; do
  lines=()
  for _ in $(seq "$runs"); do
    lines+=("$("$timing" "$cli" fit "$work/million.csv" --peaks "$peaks" --beta 60)")
  done
  # "first byte .. ms, whole Run N ms, .., peak memory M MiB, exit status S"
  median=$(printf '%s\n' "${lines[@]}" | sed -E 's/.*whole Run ([0-9]+) ms.*/\1/' | sort -n |
    sed -n "$(((runs + 1) / 2))p")
  memory=$(printf '%s\n' "${lines[@]}" | sed -E 's/.*peak memory ([0-9.]+) MiB.*/\1/' | sort -n |
    tail -1)
  statuses=$(printf '%s\n' "${lines[@]}" | sed -E 's/.*exit status ([0-9]+).*/\1/' | sort -u |
    tr '\n' ' ')
  echo "vorn-cli fit, 1,000,000 points, --peaks $peaks: median ${median} ms over ${runs} runs," \
    "peak memory ${memory} MiB, exit status ${statuses% }"
done
