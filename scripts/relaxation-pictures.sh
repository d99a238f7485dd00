#!/usr/bin/env bash
# Makes the README's thermal-windowing example with the project itself: five Debye relaxations on
# one compensation law (Tc = 450 K, tau_c = 1e-7 s), E from 1.6 to 2.5 eV, each computed by
# vorn-cli as one trap level of 1e10 cm^-2 (nu = 1/tau0 = exp(E/(k Tc))/tau_c) from 250 to 420 K at 2 K/min
# with a step of 0.05 K; the five saved curves, with a list naming each window's Tp and Td and
# the poling field, analysed by vorn-cli fit --method windowing, whose report is printed; and
# the same curves opened together in the analysis page on Qt's offscreen platform
# (vorn_relaxation_pictures), their windows typed into the list, analysed there by 熱窓法, its
# relaxation map, compensation plot and Debye loss written by the page's exports and its window
# pictured.
#
# usage: scripts/relaxation-pictures.sh BUILD-DIR [OUTPUT-DIR]   (OUTPUT-DIR defaults to docs/)
# writes OUTPUT-DIR/relaxation-map.png, compensation.png, dielectric-loss.png and
# screenshot-windowing.png, after building vorn-cli, vorn-cli-fit and vorn_relaxation_pictures
# in BUILD-DIR (a configured build folder).
# needs: the Japanese fonts the window uses (fonts-ipafont)
set -euo pipefail

build=$(cd "${1:?usage: relaxation-pictures.sh BUILD-DIR [OUTPUT-DIR]}" && pwd)
out=${2:-$(cd "$(dirname "$0")/.." && pwd)/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" -j2 --target vorn-cli vorn-cli-fit vorn_relaxation_pictures >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "file,beta_K_min,tp_K,td_K,field_V_m" >windows.csv
windows=()
# Each window's Tp a little below the maximum of the relaxation it poles.
for window in 1.60:296 1.80:307 2.00:318 2.25:329 2.50:338; do
  e=${window%:*}
  tp=${window#*:}
  nu=$(awk -v e="$e" 'BEGIN { printf "%.6g", exp(e * 11604.518 / 450) / 1e-7 }')
  "$build/cli/vorn-cli" --nt 1e10 --et "$e" --nu "$nu" --t0 250 --tend 420 --step 0.05 -o "w$tp.txt"
  echo "w$tp.txt,2,$tp,$((tp - 5)),1e6" >>windows.csv
  windows+=("w$tp.txt:$tp:$((tp - 5))")
done

echo "\$ cat windows.csv"
cat windows.csv
echo "\$ vorn-cli fit --series windows.csv --method windowing --unit nA"
"$build/cli/vorn-cli" fit --series windows.csv --method windowing --unit nA 2>/dev/null

QT_QPA_PLATFORM=offscreen "$build/tests/ui/vorn_relaxation_pictures" "$out/relaxation-map.png" \
  "$out/compensation.png" "$out/dielectric-loss.png" "$out/screenshot-windowing.png" 1e6 \
  "${windows[@]}" 2>/dev/null
echo "wrote $out/relaxation-map.png, compensation.png, dielectric-loss.png and screenshot-windowing.png"
