#!/usr/bin/env bash
# Makes the README's heating-rate example with the project itself: one trap level (the
# calculation's defaults, Et 0.8 eV and νt 1e8 Hz) computed by vorn-cli at 1, 2, 5, 10 and
# 20 K/min from 200 to 450 K with a step of 0.01 K; the five saved curves fitted by vorn-cli fit
# with the heating-rate method, whose report is printed; and the same curves opened together in
# the analysis page on Qt's offscreen platform (vorn_series_pictures), fitted there by the same
# method, its heating-rate plot written by the page's export and its window pictured with the
# series, the curve of 5 K/min in detail.
#
# usage: scripts/series-pictures.sh BUILD-DIR [OUTPUT-DIR]   (OUTPUT-DIR defaults to docs/)
# writes OUTPUT-DIR/heating-rate.png and OUTPUT-DIR/screenshot-series.png, after building
# vorn-cli, vorn-cli-fit and vorn_series_pictures in BUILD-DIR (a configured build folder).
# needs: the Japanese fonts the window uses (fonts-ipafont)
set -euo pipefail

build=$(cd "${1:?usage: series-pictures.sh BUILD-DIR [OUTPUT-DIR]}" && pwd)
out=${2:-$(cd "$(dirname "$0")/.." && pwd)/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" -j2 --target vorn-cli vorn-cli-fit vorn_series_pictures >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Two digits, so that r*.txt lists the curves in the order of their rates.
for beta in 01 02 05 10 20; do
  "$build/cli/vorn-cli" --beta "$((10#$beta))" --step 0.01 --tend 450 -o "r$beta.txt"
done

echo "\$ vorn-cli fit r*.txt --peaks 1 --method heating-rate"
# The warnings are lines of the report too.
"$build/cli/vorn-cli" fit r*.txt --peaks 1 --method heating-rate 2>/dev/null

QT_QPA_PLATFORM=offscreen "$build/tests/ui/vorn_series_pictures" 1 2 \
  "$out/heating-rate.png" "$out/screenshot-series.png" r*.txt 2>/dev/null
echo "wrote $out/heating-rate.png and $out/screenshot-series.png"
