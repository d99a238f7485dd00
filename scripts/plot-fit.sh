#!/usr/bin/env bash
# Draws the components file of `vorn-cli fit --components` as a PNG: the measured points, the
# fitted curve, each peak and the background.
#   scripts/plot-fit.sh components.csv plot.png ["title" ["y-axis label"]]
# A developer tool: installs Debian's gnuplot-nox when gnuplot is missing.
set -euo pipefail
input=${1:?usage: plot-fit.sh components.csv plot.png [title]}
output=${2:?usage: plot-fit.sh components.csv plot.png [title]}
title=${3:-$(basename "$input")}
ylabel=${4:-measured value}

if ! command -v gnuplot >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends gnuplot-nox ||
    { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends gnuplot-nox; }
fi

# The header names the columns: temperature_K,measured,fit,peak1,...,peakN[,background].
IFS=, read -r -a columns <"$input"
plots="'$input' using 1:2 with points pt 7 ps 0.4 lc rgb '#a0a0a0' title 'measured'"
colours=('#1f77b4' '#d62728' '#2ca02c' '#9467bd' '#ff7f0e' '#8c564b' '#e377c2' '#17becf')
for ((i = 3; i < ${#columns[@]}; i++)); do
  name=${columns[$i]}
  if [ "$name" = background ]; then
    plots+=", '' using 1:$((i + 1)) with lines lw 1.5 dt 2 lc rgb '#555555' title 'background'"
  else
    colour=${colours[$(((i - 3) % ${#colours[@]}))]}
    plots+=", '' using 1:$((i + 1)) with lines lw 2 lc rgb '$colour' title '$name'"
  fi
done
# The fit last, on top of the peaks it sums.
plots+=", '' using 1:3 with lines lw 1.2 dt 3 lc rgb '#000000' title 'fit'"

gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 font 'Sans,11'
set output '$output'
set datafile separator ','
set key autotitle columnhead
set title "$title"
set xlabel 'temperature (K)'
set ylabel '$ylabel'
set key top right
set grid lc rgb '#dddddd'
plot $plots
GNUPLOT
echo "wrote $output"
