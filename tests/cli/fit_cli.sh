#!/usr/bin/env bash
# vorn-cli fit from the outside: the three report formats, the components file wherever it goes,
# standard input, the saved file of a calculation fitted back, the fit's warnings, and the exit
# statuses 0, 1, 2 and 3 with their messages.
#
# usage: fit_cli.sh path/to/vorn-cli path/to/test/data [path/to/the out-of-memory shim
#                                                       [path/to/the thread-refusing shim]]
set -uo pipefail
cli=${1:?usage: fit_cli.sh path/to/vorn-cli path/to/test/data [shim [thread shim]]}
data=${2:?usage: fit_cli.sh path/to/vorn-cli path/to/test/data [shim [thread shim]]}
shim=${3:-}
thread_shim=${4:-}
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
run_within() { # seconds, arguments...: run, ended by a timeout (status 124) if it hangs
  local seconds=$1
  shift
  timeout "$seconds" "$cli" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Standard error holds a fit's warnings and nothing else: a measured curve that no count of peaks
# describes to its noise is said to be so.
only_warnings() { ! grep -qv '^警告: ' "$work/err"; }

curve=$data/beo-2.csv
run fit "$curve" --peaks 2 --unit counts --beta 60
[[ $status == 0 ]] && only_warnings && grep -q '^警告: 当てはめの残差のばらつきが' "$work/err"
check "text: exit 0, only the warnings on standard error, the misfit among them" $?
[[ $(head -1 "$work/out") == "Fit of $curve: 2 first-order peaks, background none, 1000 points" ]]
check "text: title line" $?
[[ $(grep -c '^[12]  *[0-9.]* ± ' "$work/out") == 2 ]]
check "text: one line per peak" $?

run fit "$curve" --peaks 2 --unit counts --beta 60 --format json
[[ $status == 0 && $out == "{"* ]] && only_warnings
check "json: exit 0, an object" $?
missing=0
for key in peak_count fom_percent r2 chi2_reduced aic bic background peaks tm_K tm_sigma_K im \
  im_sigma e_eV e_sigma_eV nu_Hz nu_sigma_Hz nt_cm2 charge_C area fwhm_K mu_g initial_rise_e_eV \
  e_initial_rise_sigma_eV peak_shape_e_eV bucci_fieschi_e_eV bucci_fieschi_tau0_s; do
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
[[ $status == 0 && $(wc -l <"$work/out") == 3 && $(head -1 "$work/out") == peak,kinetics,tm_K,* ]]
check "csv: the peak table" $?
[[ $(head -1 "$work/components.csv") == temperature_K,measured,fit,peak1,peak2 &&
  $(wc -l <"$work/components.csv") == 1001 ]]
check "components: header and one line a point" $?

# Standard input in place of the file, and the components on standard output instead of the
# report.
run fit - --peaks 2 --unit counts --beta 60 <"$curve"
only_warnings && [[ $status == 0 &&
  $(head -1 "$work/out") == "Fit of -: 2 first-order peaks, background none, 1000 points" ]]
check "standard input: read as the file" $?
run fit "$curve" --peaks 2 --unit counts --beta 60 --components -
only_warnings && [[ $status == 0 && $(head -1 "$work/out") == temperature_K,measured,fit,peak1,peak2 &&
  $(wc -l <"$work/out") == 1001 ]]
check "components on standard output, instead of the report" $?

# A components file that is no regular file is written as it is, never replaced.
mkfifo "$work/fifo"
timeout 60 cat "$work/fifo" >"$work/from-fifo" &
reader=$!
run fit "$curve" --peaks 2 --unit counts --beta 60 --format csv --components "$work/fifo"
wait "$reader"
only_warnings && [[ $status == 0 && -p $work/fifo && $(wc -l <"$work/from-fifo") == 1001 &&
  $(wc -l <"$work/out") == 3 ]]
check "components into a FIFO, which stays one, the report on standard output" $?
: >"$work/both"
inode=$(stat -c %i "$work/both")
"$cli" fit "$curve" --peaks 2 --unit counts --beta 60 --format csv --components /dev/stdout \
  >"$work/both" 2>"$work/err"
status=$?
only_warnings && [[ $status == 0 && $(stat -c %i "$work/both") == "$inode" &&
  $(head -1 "$work/both") == temperature_K,measured,fit,peak1,peak2 &&
  $(sed -n 1002p "$work/both") == peak,kinetics,tm_K,* && $(wc -l <"$work/both") == 1004 ]]
check "components to /dev/stdout: the redirected file keeps its inode, the report follows" $?
run fit "$curve" --peaks 2 --unit counts --beta 60 --components /dev/null
only_warnings && [[ $status == 0 && -c /dev/null ]]
check "components to a character device" $?

# A calculation saved by vorn-cli (Shift-JIS, its header giving beta and S) fitted back.
"$cli" --et 0.9 --nu 1e9 --t0 250 --tend 480 --beta 5 --area 2 --step 0.001 -o "$work/saved.txt"
run fit "$work/saved.txt" --peaks 1 --format csv
column=$(head -1 "$work/out" | tr , '\n' | grep -nx e_eV | cut -d: -f1)
energy=$(sed -n 2p "$work/out" | cut -d, -f"$column")
# The calculation's 0.9 eV with its constants is E q/k = E' e/k with the exact ones: 0.89967 eV.
[[ $status == 0 && $energy == 0.89967* ]]
check "saved results fitted back: E = 0.9 eV in the calculation's constants (got $energy)" $?
"$cli" fit "$work/saved.txt" --peaks 1 --format json >"$work/saved.json"
grep -q '"heating_rate_K_min": 5.0,' "$work/saved.json" && grep -q '"area_mm2": 2.0,' "$work/saved.json" &&
  grep -q '"unit": "nA",' "$work/saved.json"
check "saved results: heating rate, area and unit from the header" $?
"$cli" fit "$work/saved.txt" --peaks 1 --unit counts --format json >"$work/saved.json"
grep -q '"unit": "counts",' "$work/saved.json" && ! grep -q '"reason": "currents"' "$work/saved.json"
check "saved results: --unit over the header's" $?

# One level fitted with three peaks: warnings in every report and on standard error; --strict
# ends such a fit with status 3, the report written all the same, and a sound fit with 0.
run fit "$work/saved.txt" --peaks 3
text_warnings=$(grep -c '^警告: ' "$work/out")
[[ $status == 0 && $text_warnings -ge 1 && $(grep -c '^警告: ' "$work/err") == "$text_warnings" ]]
check "warnings: in the text report and the same on standard error" $?
run fit "$work/saved.txt" --peaks 3 --format json
[[ $status == 0 ]] && grep -q '"warnings": \[' "$work/out" &&
  grep -q '"code": "[a-z_]*",' "$work/out" && grep -q '"peak": [123],' "$work/out"
check "warnings: JSON objects with peak, code and message" $?
run fit "$work/saved.txt" --peaks 3 --strict --format csv
[[ $status == 3 && $(wc -l <"$work/out") == 4 && -n $err ]]
check "--strict: exit 3 after a fit with warnings, the report written" $?
run fit "$work/saved.txt" --peaks 1 --strict
[[ $status == 0 && -z $err ]]
check "--strict: exit 0 after a sound fit" $?

printf 'T,I\n300,1\n301,2\n302,x\n' >"$work/bad.csv"
for case in \
  "missing file|fit $work/none.csv|ファイル $work/none.csv を読み込めません" \
  "bad data line|fit $work/bad.csv|ファイル $work/bad.csv の 4 行目: 'x' は数値ではありません" \
  "an endless stream|fit /dev/zero|ファイル /dev/zero は 256 MiB を超えるため読み込めません" \
  "components in a missing folder|fit $curve --peaks 1 --components $work/no/c.csv|ファイル $work/no/c.csv を作成できません"; do
  IFS='|' read -r name arguments message <<<"$case"
  # shellcheck disable=SC2086
  run $arguments
  [[ $status == 1 && $err == "$message" && -z $out ]]
  check "exit 1: $name" $?
done
run fit - <"$work/bad.csv"
[[ $status == 1 && $err == "ファイル - の 4 行目: 'x' は数値ではありません" && -z $out ]]
check "exit 1: standard input named - in the message" $?

# Running out of memory while reading the file or decoding it (Shift-JIS is given twice its
# bytes) says so, as the calculation does. The shim fails every allocation from the given size.
if [[ -n $shim ]]; then
  awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%.3f,%d\n", 300 + i / 1000, i }' \
    >"$work/long.csv"
  { printf '\x89\xb7\x93\x78\n'; head -c 300000 "$work/long.csv"; } >"$work/shift-jis.csv"
  for case in "reading|1000000|long.csv" "decoding|600000|shift-jis.csv"; do
    IFS='|' read -r name from file <<<"$case"
    LD_PRELOAD=$shim VORN_FAIL_ALLOCATIONS_FROM=$from "$cli" fit "$work/$file" >"$work/out" \
      2>"$work/err"
    status=$?
    [[ $status == 1 && $(cat "$work/err") == "メモリが不足しています" && ! -s $work/out ]]
    check "exit 1: out of memory while $name" $?
  done
fi

# A system that starts no more threads (a limit on processes or on address space): the fit runs
# on the threads it has, down to the one it started on, and reports what it reports with all of
# them. The shim refuses every thread from the given call on; an automatic count searches with
# and without a background, each search on a thread of its own, and a series fits its curves
# on threads of their own.
if [[ -n $thread_shim ]]; then
  for case in "one curve|$data/beo.csv" "a series|$data/beo.csv $data/salt.csv $data/lbo.csv"; do
    IFS='|' read -r name files <<<"$case"
    # shellcheck disable=SC2086
    "$cli" fit $files --max-peaks 3 --unit counts --beta 60 --format json \
      >"$work/threads.expected" 2>/dev/null
    for from in 0 1 2 5; do
      # shellcheck disable=SC2086
      LD_PRELOAD=$thread_shim VORN_FAIL_THREADS_FROM=$from "$cli" fit $files --max-peaks 3 \
        --unit counts --beta 60 --format json >"$work/out" 2>"$work/err"
      status=$?
      [[ $status == 0 ]] && only_warnings && cmp -s "$work/out" "$work/threads.expected"
      check "no thread from call $from on: $name fitted as with every thread" $?
    done
  done
else
  echo "# skipped: a system that starts no more threads (no thread shim under the sanitizers)"
fi

cp "$curve" "$work/in.csv"
ln "$work/in.csv" "$work/hard.csv"
ln -s in.csv "$work/symbolic.csv"
# The curve reached through a folder, a list, a sequence file of one TL record in a folder, and
# each of them named in another spelling: every file read is one --components may not name.
mkdir "$work/only" "$work/sequence"
cp "$curve" "$work/only/only.csv"
ln "$work/only/only.csv" "$work/only-hard.csv"
ln -s only/only.csv "$work/only-symbolic.csv"
printf 'file,beta_K_min\nonly/only.csv,60\n' >"$work/only-list.csv"
head -c 1507 "$data/instrument/BINfile_V8.binx" >"$work/sequence/one.binx"
cp "$work/only/only.csv" "$work/only.before"
cp "$work/sequence/one.binx" "$work/one.before"
for case in \
  "unknown option|fit $curve --frobnicate|unknown argument: --frobnicate" \
  "peak count zero|fit $curve --peaks 0|option --peaks takes a whole number from 1 to 13 or auto: 0" \
  "peak count text|fit $curve --peaks many|option --peaks takes a whole number from 1 to 13 or auto: many" \
  "bad columns|fit $curve --columns 1|option --columns takes two column numbers, I,J: 1" \
  "bad fix|fit $curve --fix 2:Q=1|option --fix takes K:P=V,... with P one of Tm, Im, E, b, alpha, R, sigmaE: 2:Q=1" \
  "bad unit|fit $curve --unit mA|option --unit takes nA, pA, uA, A or counts: mA" \
  "missing value|fit $curve --beta|option --beta needs a value" \
  "no file|fit|no file given" \
  "standard input with a file|fit - $curve|FILE - cannot be read with other files" \
  "components of several curves|fit $curve $curve --components $work/c.csv|--components は曲線が一つのときだけ使えます" \
  "the same held value twice|fit $curve --fix 1:E=1,1:E=2|option --fix names 1:E twice: 1:E=1,1:E=2" \
  "a held value in two --fix|fit $curve --fix 1:E=1 --fix 1:E=2|option --fix names 1:E twice: 1:E=2" \
  "both standard streams|fit - --components -|FILE - and --components - cannot be used together" \
  "components naming the input|fit $work/in.csv --components $work/in.csv|--components names the input file: $work/in.csv" \
  "components naming a hard link to it|fit $work/in.csv --components $work/hard.csv|--components names the input file: $work/hard.csv" \
  "components naming a symbolic link to it|fit $work/in.csv --components $work/symbolic.csv|--components names the input file: $work/symbolic.csv" \
  "components naming the one curve of a folder|fit $work/only --peaks 1 --components $work/only/only.csv|--components names the input file: $work/only/only.csv" \
  "components naming it with ..|fit $work/only --peaks 1 --components $work/sequence/../only/only.csv|--components names the input file: $work/sequence/../only/only.csv" \
  "components naming a hard link to a folder's curve|fit $work/only --peaks 1 --components $work/only-hard.csv|--components names the input file: $work/only-hard.csv" \
  "components naming a symbolic link to a folder's curve|fit $work/only --peaks 1 --components $work/only-symbolic.csv|--components names the input file: $work/only-symbolic.csv" \
  "components naming a curve of a list|fit --series $work/only-list.csv --peaks 1 --components $work/only-hard.csv|--components names the input file: $work/only-hard.csv" \
  "components naming the list|fit --series $work/only-list.csv --peaks 1 --components $work/only-list.csv|--components names the input file: $work/only-list.csv" \
  "components naming a folder's sequence file|fit $work/sequence --peaks 1 --components $work/sequence/one.binx|--components names the input file: $work/sequence/one.binx"; do
  IFS='|' read -r name arguments message <<<"$case"
  # shellcheck disable=SC2086
  run $arguments
  [[ $status == 2 && $(head -1 "$work/err") == "vorn-cli fit: $message" && $err == *"usage: vorn-cli fit FILE"* && -z $out ]]
  check "exit 2: $name" $?
done

cmp -s "$curve" "$work/in.csv" && cmp -s "$work/only.before" "$work/only/only.csv" &&
  cmp -s "$work/one.before" "$work/sequence/one.binx" && [[ $(wc -l <"$work/only-list.csv") == 2 ]]
check "the inputs are left as they were" $?
run fit - --components "$work/in.csv" <"$work/in.csv"
[[ $status == 2 && $(head -1 "$work/err") == "vorn-cli fit: --components names the input file: $work/in.csv" ]]
check "exit 2: components naming the file on standard input" $?

# Settings that this curve does not allow are usage errors too, with the fit's own message.
printf 'T,I\n300,1\n301,2\n302,3\n303,2\n' >"$work/four.csv"
iconv -f CP932 -t UTF-8 "$work/saved.txt" | sed 's|^温度上昇率＝.*|温度上昇率＝abc(K/mm)|' |
  iconv -f UTF-8 -t CP932 >"$work/unreadable-rate.txt"
for case in \
  "a start outside the data|fit $curve --start 100|ピーク温度の開始値 100 K がデータの温度範囲 273–772.5 K の外にあります" \
  "a held value of a peak not fitted|fit $curve --fix 2:E=1 --peaks 1|固定するピーク 2 がありません: ピークは 1 個です" \
  "a fit range above the data|fit $curve --range 800,|フィットの温度範囲 800–772.5 K にデータ点がありません: データの温度範囲は 273–772.5 K です" \
  "a fit range in Celsius upside down|fit $curve --celsius --range 200,100|フィットの温度範囲 473.15–373.15 K の下限が上限より高くありません" \
  "fewer than 2 points a parameter|fit $work/four.csv --peaks 2|データ点が 4 点しかありません: ピーク 2 個のフィットのパラメータ 6 個には 12 点以上が必要です" \
  "a saved heating rate that cannot be read|fit $work/unreadable-rate.txt --peaks 1|*"; do
  IFS='|' read -r name arguments message <<<"$case"
  # shellcheck disable=SC2086
  run $arguments
  # shellcheck disable=SC2053
  [[ $status == 2 && $(head -1 "$work/err") == "vorn-cli fit: "$message && -z $out &&
    $err == *"usage: vorn-cli fit FILE"* && $(tail -1 "$work/err") == "Try 'vorn-cli fit --help' for more." ]]
  check "exit 2: $name" $?
done
# A fit range is stated in both reports; the components cover every point of the file.
run fit "$curve" --peaks 2 --unit counts --beta 60 --range ,600 --format json --components "$work/ranged.csv"
[[ $status == 0 ]] && grep -qzE '"fit_range_K": \[\s*null,\s*600(\.0)?\s*\]' "$work/out" &&
  grep -q '"sign": "keep"' "$work/out" && [[ $(wc -l <"$work/ranged.csv") == 1001 ]]
check "a fit range: in the JSON, components at every point" $?
run fit "$curve" --peaks 2 --unit counts --beta 60 --range 300,600
[[ $status == 0 && $(head -1 "$work/out") == *", fit range 300–600 K (601 fitted)" ]]
check "a fit range: in the text report's first line" $?
run fit "$work/unreadable-rate.txt" --peaks 1 --beta 5 --format csv
[[ $status == 0 && -z $err ]]
check "a saved heating rate that cannot be read, given by the user" $?

# Several curves: one table, a line per curve and peak with the file first; a folder gives
# the curves in it and passes over what is no curve.
run fit "$data/beo.csv" "$data/salt.csv" --peaks 2 --unit counts --beta 60 --format csv
[[ $status == 0 && $(head -1 "$work/out") == "file,beta_K_min,peak,kinetics,tm_K,"* &&
  $(grep -c "^$data/beo.csv,60,[12],first," "$work/out") == 2 &&
  $(grep -c "^$data/salt.csv,60,[12],first," "$work/out") == 2 && $(wc -l <"$work/out") == 5 ]]
check "series: one CSV table of every curve and peak" $?
mkdir "$work/folder"
cp "$data/beo.csv" "$data/salt.csv" "$work/folder/"
echo "not a curve" >"$work/folder/README"
run fit "$work/folder" --peaks 2 --unit counts --beta 60 --format json
[[ $status == 0 ]] && grep -q '"method": "each"' "$work/out" &&
  [[ $(grep -c '"file": ' "$work/out") == 2 ]] && grep -q "\"file\": \"$work/folder/beo.csv\"" "$work/out"
check "series: a folder's curves, in the order of their names" $?
# A folder's entries with a curve's name are followed through their links; one that leads
# nowhere is said, naming it, and ends the run with 1; entries of other names, subfolders and
# FIFOs are passed over unseen.
walk() { # FOLDER: a folder holding one curve
  mkdir -p "$work/walk/$1"
  cp "$data/beo.csv" "$work/walk/$1/beo.csv"
}
long=$(printf 'x%.0s' $(seq 300))
walk loop && ln -s loop.csv "$work/walk/loop/loop.csv"
walk nowhere && ln -s missing.csv "$work/walk/nowhere/gone.csv"
walk long && ln -s "$long/c.csv" "$work/walk/long/long.csv"
walk others && ln -s loop "$work/walk/others/loop" && ln -s "$long/c" "$work/walk/others/long" &&
  mkdir "$work/walk/others/folder.csv" && mkfifo "$work/walk/others/fifo.csv"
ln -s self.csv "$work/walk/self.csv"
for case in \
  "a loop of links with a curve's name|$work/walk/loop|ファイル $work/walk/loop/loop.csv を読み込めません: シンボリックリンクが循環しています" \
  "a link to nothing with a curve's name|$work/walk/nowhere|ファイル $work/walk/nowhere/gone.csv を読み込めません" \
  "a link whose target cannot be looked up|$work/walk/long|ファイル $work/walk/long/long.csv を読み込めません" \
  "a loop of links given as the file|$work/walk/self.csv|ファイル $work/walk/self.csv を読み込めません: シンボリックリンクが循環しています"; do
  IFS='|' read -r name folder message <<<"$case"
  run fit "$folder" --peaks 1 --unit counts --beta 60 --format csv
  [[ $status == 1 && $err == "$message" && -z $out ]]
  check "exit 1: $name" $?
done
run fit "$work/walk/others" --peaks 1 --unit counts --beta 60
[[ $status == 0 && $(head -1 "$work/out") == "Fit of $work/walk/others/beo.csv: 1 first-order peak,"* ]] &&
  only_warnings
check "a folder: links of other names, a subfolder and a FIFO of curves' names passed over" $?
mkdir "$work/walk/closed"
chmod 000 "$work/walk/closed"
if [[ -r $work/walk/closed ]]; then
  echo "# skipped: folders that may not be entered (the tests run as root)"
else
  walk locked && ln -s ../closed/c.csv "$work/walk/locked/locked.csv"
  run fit "$work/walk/locked" --peaks 1 --unit counts --beta 60 --format csv
  [[ $status == 1 && $err == "ファイル $work/walk/locked/locked.csv を読み込めません" ]]
  check "exit 1: a link into a folder that may not be entered" $?
  run fit "$work/walk/closed" --peaks 1
  [[ $status == 1 && $err == "フォルダ $work/walk/closed を読み込めません" ]]
  check "exit 1: a folder that may not be read" $?
fi
chmod 700 "$work/walk/closed"
# The columns the other way round: the counts read as temperatures rise and fall. Refused with the
# columns to try (the search once looped for ever on such a curve), as when --columns swaps them.
awk -F, 'NR > 1 && NR % 10 == 2 { print $2 "," $1 }' "$data/beo.csv" >"$work/swapped.csv"
for case in "a file whose columns are swapped|$work/swapped.csv||1 列目|2,1" \
  "--columns 2,1 on a curve|$data/beo.csv|--columns 2,1|2 列目|1,2"; do
  IFS='|' read -r name file option column suggested <<<"$case"
  # shellcheck disable=SC2086
  run fit "$file" $option
  [[ $status == 1 && -z $out && $err == "ファイル $file の温度 ($column) は上がっては下がり、加熱の記録になっていません: 温度と値の列の指定 (--columns $suggested など) を確かめてください" ]]
  check "exit 1: $name" $?
done
# A heating-rate series made by the calculation: each curve's rate from its saved file's header.
for rate in 1 3 10; do "$cli" --beta $rate --step 0.01 --tend 450 -o "$work/rate$rate.txt"; done
run fit "$work/rate1.txt" "$work/rate3.txt" "$work/rate10.txt" --peaks 1 --method heating-rate --format json
energy=$(grep -m1 '"e_eV"' "$work/out" | sed 's/.*: *//; s/,$//')
[[ $status == 0 ]] && grep -q '"method": "heating_rate"' "$work/out" &&
  [[ $(grep -c '"ln_tm2_over_beta"' "$work/out") == 3 ]] &&
  awk -v e="$energy" 'BEGIN { exit !(e > 0.7996 && e < 0.7998) }'
check "heating-rate method: the rates from the headers, E = 0.8 eV in the calculation's constants (got $energy)" $?
printf 'file,beta_K_min\nrate1.txt,1\nrate3.txt,3\nrate10.txt,10\n' >"$work/list.csv"
run fit --series "$work/list.csv" --peaks 1 --method global
[[ $status == 0 && $(head -1 "$work/out") == "Series of 3 curves: one fit of all curves, E and nu shared" ]]
check "global fit: the curves of a list file" $?
run fit --series "$work/list.csv" --peaks 1 --method heating-rate --format json
[[ $status == 0 && $(grep -c '"beta_K_min": 3' "$work/out") -ge 1 ]]
check "a list file's heating rates" $?
# Tm-Tstop from a list whose header names the preheat column; without it the method is refused.
printf 'file,beta_K_min,tstop_K\nrate1.txt,1,300\nrate1.txt,1,310\nrate1.txt,1,320\n' >"$work/tstop.csv"
run fit --series "$work/tstop.csv" --peaks 1 --method tm-tstop --format json
[[ $status == 0 ]] && grep -q '"method": "tm_tstop"' "$work/out" &&
  [[ $(grep -c '"tstop_K": 3[012]0' "$work/out") == 3 ]] && grep -q '"continuous": false' "$work/out"
check "tm-tstop: the preheats of the list, one level" $?
run fit --series "$work/list.csv" --peaks 1 --method tm-tstop
[[ $status == 2 && $err == *"tstop_K"* ]]
check "exit 2: tm-tstop without the preheats" $?
# Isothermal curves of a list that names iso_K: the mean counts of a first-order level of
# E = 1.2 eV, s = 1e12 /s in 2 s channels, fitted together with --method global.
printf 'file,iso_K\n' >"$work/iso-list.csv"
for t in 410 425 440 455; do
  awk -v t=$t 'BEGIN { k = 1e12 * exp(-1.2 / (8.617333262e-5 * t)); print "time_s,counts"
    for (i = 0; i < 300; i++) printf "%d,%.0f\n", 2 * i + 1, 2e5 * (exp(-k * 2 * i) - exp(-k * (2 * i + 2))) }' \
    >"$work/iso$t.csv"
  printf 'iso%s.csv,%s\n' $t $t >>"$work/iso-list.csv"
done
run fit --series "$work/iso-list.csv" --method global --unit counts --format json
energy=$(grep -m1 '"e_eV"' "$work/out" | sed 's/.*: *//; s/,$//')
[[ $status == 0 && $(grep -c '"iso_K"' "$work/out") == 4 ]] &&
  awk -v e="$energy" 'BEGIN { exit !(e > 1.19 && e < 1.21) }'
check "isothermal curves of a list: one level, E = 1.2 eV (got $energy)" $?
run fit --series "$work/iso-list.csv" --unit counts
[[ $status == 2 && $err == *"--method global"* ]]
check "exit 2: isothermal curves fitted each on its own" $?
run fit "$work/rate1.txt" --peaks 1 --lifetime-at 293.15 --format csv
[[ $status == 0 && $(head -1 "$work/out") == *",lifetime_293.15K_s,lifetime_293.15K_sigma_s" ]]
check "the lifetime's columns at a storage temperature" $?
printf 'file,beta_K_min\nrate1.txt,fast\n' >"$work/badlist.csv"
run fit --series "$work/badlist.csv" --peaks 1
[[ $status == 1 && $err == *"$work/badlist.csv の 2 行目: 温度上昇率 'fast' は正の数値ではありません"* ]]
check "a list line that cannot be read is named" $?
# A thermal-windowing series: a list whose header names its columns in its own order, each
# curve made by the calculation on one compensation law (Tc = 450 K, tau_c = 1e-7 s).
for e in 1.6 2.0 2.5; do
  nu=$(awk -v e=$e 'BEGIN { printf "%.6g", exp(e * 11604.518 / 450) / 1e-7 }')
  "$cli" --et $e --nu "$nu" --t0 250 --tend 420 --step 0.05 -o "$work/window$e.txt"
done
printf 'tp_K,file,td_K,beta_K_min,field_V_m,area_mm2\n300,window1.6.txt,295,2,1e6,1\n310,window2.0.txt,305,2,1e6,1\n320,window2.5.txt,315,2,,1\n' >"$work/windows.csv"
run fit --series "$work/windows.csv" --method windowing --format json
tc=$(grep -m1 '"tc_K"' "$work/out" | sed 's/.*: *//; s/,$//')
[[ $status == 0 ]] && grep -q '"method": "windowing"' "$work/out" &&
  [[ $(grep -c '"tp_K": 3[0-9]0' "$work/out") == 3 ]] && grep -q '"significant": true' "$work/out" &&
  grep -q '"dielectric": null' "$work/out" &&
  awk -v t="$tc" 'BEGIN { exit !(t > 445 && t < 455) }'
check "windowing: the list's named columns, the compensation point (got Tc $tc K)" $?
run fit --series "$work/windows.csv" --method windowing --format csv
[[ $status == 0 && $(wc -l <"$work/out") == 4 && $(head -1 "$work/out") == file,peak,tp_K,td_K,* ]]
check "windowing: one CSV row per window" $?
# A named header's faults, each named with its line.
for case in \
  "an unknown column|file,beta_K_min,tq_K|列名 'tq_K' は使えません: 使える列名は file, beta_K_min, area_mm2, tp_K, td_K, field_V_m, tstop_K, iso_K です|1" \
  "a column twice|file,beta_K_min,file|列名 'file' が二度あります|1" \
  "no heating rate|file,tp_K\nwindow1.6.txt,300|列 beta_K_min がありません|1" \
  "a poling temperature that is no number|file,beta_K_min,tp_K\nwindow1.6.txt,2,hot|分極温度 Tp 'hot' は正の数値ではありません|2" \
  "Td above Tp|file,beta_K_min,tp_K,td_K\nwindow1.6.txt,2,300,305|電界を除く温度 Td 305 K が分極温度 Tp 300 K より低くありません|2" \
  "a negative field|file,beta_K_min,field_V_m\n\nwindow1.6.txt,2,-1|分極電界 '-1' は正の数値ではありません|3"; do
  IFS='|' read -r name text message line <<<"$case"
  printf "$text\n" >"$work/header-list.csv"
  run fit --series "$work/header-list.csv" --method windowing
  [[ $status == 1 && $err == "ファイル $work/header-list.csv の $line 行目: $message" ]]
  check "exit 1: a list with $name" $?
done
# A list is a regular file of text and of a list's size: one of binary data, a device, a FIFO
# (refused at once, not waited on) or one of megabytes is refused, naming it.
printf 'file,beta_K_min\nrate1.txt,1\n\0\n' >"$work/nul-list.csv"
yes '# a comment line' | head -c 1100000 >"$work/huge-list.csv"
mkfifo "$work/list-fifo"
for case in \
  "a list with NUL bytes|$work/nul-list.csv|ファイル $work/nul-list.csv はテキストファイルではありません: ファイル名と温度上昇率の行を読めません" \
  "a list of more than 1 MiB|$work/huge-list.csv|ファイル $work/huge-list.csv は 1 MiB を超えるため読み込めません" \
  "a device as the list|/dev/zero|ファイル /dev/zero は通常のファイルではありません" \
  "a FIFO as the list|$work/list-fifo|ファイル $work/list-fifo は通常のファイルではありません"; do
  IFS='|' read -r name list message <<<"$case"
  run_within 60 fit --series "$list" --peaks 1
  [[ $status == 1 && $err == "$message" && -z $out ]]
  check "exit 1: $name" $?
done
# A FIFO as the curve is read when a program writes into it, one that waited in its own open
# or a pipe's writer that takes its time, and refused, not waited on for ever, when none does.
mkfifo "$work/curve-fifo"
run_within 60 fit "$work/curve-fifo" --peaks 1
[[ $status == 1 && -z $out &&
  $err == "ファイル $work/curve-fifo は名前付きパイプ (FIFO) ですが、書き込むプログラムがありません" ]]
check "exit 1: a FIFO nobody writes to" $?
timeout 60 cat "$curve" >"$work/curve-fifo" &
writer=$!
run_within 60 fit "$work/curve-fifo" --peaks 1 --unit counts --beta 60
wait "$writer"
[[ $status == 0 && $(head -1 "$work/out") == "Fit of $work/curve-fifo: 1 first-order peak,"* ]]
check "a FIFO that a program writes into" $?
run_within 60 fit <(sleep 3; cat "$curve") --peaks 1 --unit counts --beta 60
[[ $status == 0 && $(head -1 "$work/out") == "Fit of /dev/fd/"*": 1 first-order peak,"* ]]
check "a pipe whose writer takes its time" $?

# A heating rate that takes the frequency factor beyond the largest double: no infinity and no
# NaN in any report or message, and the warning says where the bound is.
for unit in counts nA; do
  for format in text json csv; do
    run fit "$curve" --peaks 1 --unit $unit --beta 1e308 --format $format
    [[ $status == 0 ]] && ! grep -qiw -e inf -e nan -e infinity "$work/out" "$work/err" &&
      grep -q '^警告: ピーク 1: 一次反応に換算した頻度因子 s が倍精度の数の上限' "$work/err"
    check "a frequency beyond the doubles, $unit, $format: no infinity, the bound said" $?
  done
done
run fit "$work/rate1.txt" "$work/rate3.txt" --peaks 1 --method heating-rate
[[ $status == 2 && $(head -1 "$work/err") == "vorn-cli fit: 温度上昇率法には 3 つ以上の異なる温度上昇率が必要です: 温度上昇率は 2 通りです" ]]
check "exit 2: the heating-rate method with two rates" $?
# An instrument's sequence file: a curve per TL record, named by its record.
run fit "$data/instrument/BINfile_V8.binx" --peaks 1 --format csv
[[ $status == 0 && $(grep -c "^$data/instrument/BINfile_V8.binx#[12],300,1," "$work/out") == 2 ]]
check "a sequence file: each TL record a curve, its heating rate from the record" $?
# The file's word on its unit: a TL record counts photons, a saved calculation is in nA; the
# user's --unit comes before either. Each curve of a series has its own. Counts have their
# objective chosen by their noise, never least squares as for a current.
for file in BINfile_V3.bin BINfile_V8.binx XSYG_file.xsyg; do
  run fit "$data/instrument/$file" --peaks 1 --format json
  [[ $status == 0 && $(grep -c '"unit": "counts"' "$work/out") == 2 &&
    $(grep -c '"reason": "currents"' "$work/out") == 0 &&
    $(grep -c '"unit": "nA"' "$work/out") == 0 ]]
  check "$file: its TL records fitted as counts" $?
done
# An XLUM file (R-Lum's exchange format) written here: a TL record of a first-order peak (1 eV,
# s = 1e12 /s, 1e5 photons) counted every second while heated at 2 K/s from 300 K, with its
# thermocouple, after an OSL record. Read as a file and as one of a folder, its record names the
# curve, and the fit finds the peak's energy.
mkdir -p "$work/xlum"
awk 'BEGIN {
  k = 8.617333262e-5; E = 1; s = 1e12; beta = 2; integral = 0
  for (i = 0; i < 120; i++) {
    T = 300 + beta * i
    integral += exp(-E / (k * T)) * beta
    counts = counts sprintf(" %d", 1e5 * s * exp(-E / (k * T) - s / beta * integral) + 0.5)
    times = times sprintf(" %d", i); kelvin = kelvin sprintf(" %d", T)
  }
  print "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
  print "<xlum formatVersion=\"1.0\"><sample name=\"S\"><sequence position=\"2\" name=\"q\">"
  print "<record recordType=\"OSL\"/>"
  print "<record recordType=\"TL\" sequenceStepNumber=\"1\">"
  print "<curve curveType=\"measured\" vLabel=\"temperature\" vUnit=\"K\" tUnit=\"s\" tValues=\"" times "\">" kelvin "</curve>"
  print "<curve curveType=\"measured\" vLabel=\"luminescence\" vUnit=\"cts\" xValues=\"0\" yValues=\"0\" tUnit=\"s\" tValues=\"" times "\">" counts "</curve>"
  print "</record></sequence></sample></xlum>"
}' >"$work/xlum/glow.xlum"
run fit "$work/xlum/glow.xlum" --peaks 1
[[ $status == 0 && $(head -1 "$work/out") == "Fit of $work/xlum/glow.xlum#2: 1 first-order peak, background none, 120 points" &&
  $(sed -n 2p "$work/out") == "measured heating, mean rate 120 K/min, area 1 mm2, unit counts, "* &&
  $(awk '$1 == 1 && $5 > 0.99 && $5 < 1.01' "$work/out" | wc -l) == 1 ]]
check "an XLUM file: its TL record a curve named by the record, 2 K/s from its thermocouple" $?
run fit "$work/xlum" --peaks 1 --format json
[[ $status == 0 && $(grep -c '"unit": "counts"' "$work/out") == 1 ]]
check "a folder's XLUM file read as a sequence file of counts" $?
run fit "$data/instrument/BINfile_V8.binx" --peaks 1
[[ $status == 0 && $(grep -c '^heating rate 300 K/min, area 1 mm2, unit counts, objective ' "$work/out") == 2 ]]
check "a sequence file's text report says counts" $?
run fit "$data/instrument/BINfile_V8.binx" --peaks 1 --unit nA --format json
[[ $status == 0 && $(grep -c '"unit": "nA"' "$work/out") == 2 &&
  $(grep -c '"objective": "least_squares"' "$work/out") == 2 ]]
check "--unit nA over a sequence file's counts" $?
run fit "$work/saved.txt" "$data/instrument/BINfile_V8.binx" --peaks 1 --format json
[[ $status == 0 && $(grep -c '"unit": "nA"' "$work/out") == 1 &&
  $(grep -c '"unit": "counts"' "$work/out") == 2 ]]
check "a series: the saved calculation in nA, the TL records in counts" $?
run fit "$work/saved.txt" "$data/beo.csv" --peaks 1 --unit pA --beta 60 --format json
[[ $status == 0 && $(grep -c '"unit": "pA"' "$work/out") == 2 ]]
check "a series: --unit for every curve" $?

run fit --help
[[ $status == 0 && $out == "usage: vorn-cli fit FILE"* && -z $err ]]
check "help" $?

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
