#!/usr/bin/env bash
# vorn-cli fit from the outside: the three report formats, the components file, the saved file of
# a calculation fitted back, and the exit statuses 0, 1 and 2 with their messages.
set -uo pipefail
cli=${1:?usage: fit_cli.sh path/to/vorn-cli path/to/test/data}
data=${2:?usage: fit_cli.sh path/to/vorn-cli path/to/test/data}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
passed=0
failed=0
check() { # name, condition already evaluated as $?
  if [[ $2 == 0 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1"; fi
}
run() { # arguments...; sets status, out, err
  "$cli" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

curve=$data/beo-2.csv
run fit "$curve" --peaks 2 --unit counts --beta 60
[[ $status == 0 && -z $err ]]
check "text: exit 0, nothing on standard error" $?
[[ $(head -1 "$work/out") == "Fit of $curve: 2 first-order peaks, background none, 1000 points" ]]
check "text: title line" $?
[[ $(grep -c '^[12]  *[0-9.]* ± ' "$work/out") == 2 ]]
check "text: one line per peak" $?

run fit "$curve" --peaks 2 --unit counts --beta 60 --format json
[[ $status == 0 && -z $err && $out == "{"* ]]
check "json: exit 0, an object" $?
missing=0
for key in peak_count fom_percent r2 chi2_reduced aic bic background peaks tm_K tm_sigma_K im \
  im_sigma e_eV e_sigma_eV nu_Hz nu_sigma_Hz nt_cm2 charge_C area fwhm_K mu_g initial_rise_e_eV \
  peak_shape_e_eV bucci_fieschi_e_eV bucci_fieschi_tau0_s; do
  grep -q "\"$key\":" "$work/out" || { echo "missing $key"; missing=1; }
done
[[ $missing == 0 ]]
check "json: every key" $?
grep -q '"peak_count": 2,' "$work/out" && grep -q '"nt_cm2": null' "$work/out" &&
  ! grep -q counts_tried "$work/out"
check "json: two peaks, no trap density for counts, no counts tried" $?

run fit "$curve" --max-peaks 3 --unit counts --beta=60 --format=json
[[ $status == 0 ]] && grep -q '"counts_tried": \[' "$work/out"
check "json: automatic count lists the counts tried" $?

run fit "$curve" --peaks 2 --unit counts --beta 60 --format csv --components "$work/components.csv"
[[ $status == 0 && $(wc -l <"$work/out") == 3 && $(head -1 "$work/out") == peak,tm_K,* ]]
check "csv: the peak table" $?
[[ $(head -1 "$work/components.csv") == temperature_K,measured,fit,peak1,peak2 &&
  $(wc -l <"$work/components.csv") == 1001 ]]
check "components: header and one line a point" $?

# A calculation saved by vorn-cli (Shift-JIS, its header giving beta and S) fitted back.
"$cli" --et 0.9 --nu 1e9 --t0 250 --tend 480 --beta 5 --area 2 --step 0.001 -o "$work/saved.txt"
run fit "$work/saved.txt" --peaks 1 --format csv
energy=$(sed -n 2p "$work/out" | cut -d, -f6)
[[ $status == 0 && $energy == 0.9000* || $energy == 0.8999* ]]
check "saved results fitted back: E = 0.9 eV (got $energy)" $?
"$cli" fit "$work/saved.txt" --peaks 1 --format json >"$work/saved.json"
grep -q '"heating_rate_K_min": 5.0,' "$work/saved.json" && grep -q '"area_mm2": 2.0,' "$work/saved.json"
check "saved results: heating rate and area from the header" $?

printf 'T,I\n300,1\n301,2\n302,x\n' >"$work/bad.csv"
for case in \
  "missing file|fit $work/none.csv|ファイル $work/none.csv を読み込めません" \
  "bad data line|fit $work/bad.csv|ファイル $work/bad.csv の 4 行目: 'x' は数値ではありません" \
  "components in a missing folder|fit $curve --peaks 1 --components $work/no/c.csv|ファイル $work/no/c.csv を作成できません"; do
  IFS='|' read -r name arguments message <<<"$case"
  # shellcheck disable=SC2086
  run $arguments
  [[ $status == 1 && $err == "$message" && -z $out ]]
  check "exit 1: $name" $?
done
printf 'T,I\n300,1\n301,2\n302,3\n303,2\n' >"$work/four.csv"
run fit "$work/four.csv" --peaks 2
[[ $status == 1 && $err == "データ点が 4 点しかありません: ピーク 2 個には 6 点以上が必要です" ]]
check "exit 1: fewer than 3 points a peak" $?

for case in \
  "unknown option|fit $curve --frobnicate|unknown argument: --frobnicate" \
  "peak count zero|fit $curve --peaks 0|option --peaks takes a whole number from 1 to 13 or auto: 0" \
  "peak count text|fit $curve --peaks many|option --peaks takes a whole number from 1 to 13 or auto: many" \
  "bad columns|fit $curve --columns 1|option --columns takes two column numbers, I,J: 1" \
  "bad fix|fit $curve --fix 2:Q=1|option --fix takes K:P=V,... with P one of Tm, Im, E, b: 2:Q=1" \
  "bad unit|fit $curve --unit mA|option --unit takes nA, pA, uA, A or counts: mA" \
  "missing value|fit $curve --beta|option --beta needs a value" \
  "no file|fit|no file given" \
  "two files|fit $curve $curve|more than one file: $curve"; do
  IFS='|' read -r name arguments message <<<"$case"
  # shellcheck disable=SC2086
  run $arguments
  [[ $status == 2 && $(head -1 "$work/err") == "vorn-cli fit: $message" && $err == *"usage: vorn-cli fit FILE"* && -z $out ]]
  check "exit 2: $name" $?
done

run fit --help
[[ $status == 0 && $out == "usage: vorn-cli fit FILE"* && -z $err ]]
check "help" $?

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
