#!/usr/bin/env bash
# vorn-cli -o writes the save buffer as the window's Save does: Shift-JIS, CR LF, no BOM. A Run
# that fails, a signal and a file-size limit leave an earlier file as it was and no temporary
# file behind; -o - writes the same bytes to standard output. A closed standard output takes
# nothing from the file.
#
# usage: saved_file.sh path/to/vorn-cli [path/to/the signal-sending shim]
set -uo pipefail
cli=$(realpath "${1:?usage: saved_file.sh path/to/vorn-cli [shim]}")
signal_shim=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The listing of a one-point run, written out by hand, in the form of the saved file.
printf '%s\r\n' \
  'トラップの面密度＝10000000000000(cm-2)' '活性化エネルギー＝0.8(eV)' '脱出周波数＝100000000(Hz)' \
  '開始温度＝250(K)' '終了温度＝250(K)' '温度上昇率＝2(K/mm)' '断面積＝1(mm-2)' '積分精度＝0.1' \
  '温度(K)         放出電流(nA)' |
  iconv -f UTF-8 -t CP932 >"$work/header.expected"

"$cli" --t0 250 --tend 250 --no-peak -o "$work/out.txt" >"$work/stdout" 2>"$work/stderr" ||
  fail "exit status $?"
[[ -s "$work/stdout" ]] && fail "printed on standard output although -o was given"
head -c "$(stat -c %s "$work/header.expected")" "$work/out.txt" | cmp -s - "$work/header.expected" ||
  fail "header bytes differ"
[[ "$(head -c 2 "$work/out.txt" | od -An -tx1 | tr -d ' ')" == 8367 ]] || fail "file does not start with ト in CP932"
[[ "$(tail -c 2 "$work/out.txt" | od -An -tx1 | tr -d ' ')" == 0d0a ]] || fail "file does not end with CR LF"
lines=$(tr -cd '\n' <"$work/out.txt" | wc -c)
[[ "$lines" == 10 ]] || fail "expected 10 lines, found $lines"
crlf=$(grep -c $'\r$' "$work/out.txt")
[[ "$crlf" == 10 ]] || fail "expected every line to end with CR LF, $crlf do"

# A folder that does not exist: the message names the path as given, nothing is created.
missing="$work/no/such/folder/out.txt"
"$cli" -o "$missing" >/dev/null 2>"$work/stderr"
status=$?
[[ $status == 1 ]] || fail "exit status $status for a missing folder"
grep -qx "ファイル $missing を作成できません" "$work/stderr" || fail "message: $(cat "$work/stderr")"
[[ -e "$missing" ]] && fail "file created in a missing folder"

# -o - is standard output, in the saved form.
"$cli" --t0 250 --tend 260 -o "$work/saved.txt" 2>/dev/null
"$cli" --t0 250 --tend 260 -o - >"$work/stdout-saved" 2>/dev/null || fail "-o -: exit status $?"
cmp -s "$work/saved.txt" "$work/stdout-saved" || fail "-o - differs from the saved file"
[[ -e ./- ]] && fail "-o - created a file named -"

# The folder of the target holds only the target afterwards: no temporary file is left.
only_target_left() { # WHAT
  local left
  left=$(find "$work/target" -mindepth 1 ! -name results.txt | head -n 3)
  [[ -z "$left" ]] || fail "$1: left behind: $left"
  cmp -s "$work/target/results.txt" "$work/old" || fail "$1: the earlier file changed"
}
mkdir "$work/target"
"$cli" --t0 300 --tend 310 -o "$work/target/results.txt" 2>/dev/null
cp "$work/target/results.txt" "$work/old"

# A Run that fails replaces nothing.
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  "$cli" $args -o "$work/target/results.txt" >/dev/null 2>"$work/stderr"
  status=$?
  [[ $status == 1 ]] || fail "$what: exit status $status"
  [[ -s "$work/stderr" ]] || fail "$what: no message"
  only_target_left "$what"
done <<'CASES'
a text that is not a number|--et 0,9
a number beyond the double range|--nt 1e400
a failed temperature check|--t0 300 --tend 200
a fault during the sweep|--beta 0
CASES

# A signal during the Run removes the temporary file and ends the tool by that signal.
for signal in INT TERM HUP; do
  "$cli" --t0 1 --tend 5000000 --step 10000 -o "$work/target/results.txt" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    [[ -n $(find "$work/target" -name '.vorn-save-*' -size +0) ]] && break
    sleep 0.05
  done
  kill -s "$signal" "$pid"
  { wait "$pid"; } 2>/dev/null
  status=$?
  expected=$((128 + $(kill -l "$signal")))
  [[ $status == "$expected" ]] || fail "SIG$signal: exit status $status, expected $expected"
  only_target_left "SIG$signal"
done

# A signal the instant the temporary file is created, before the tool has its descriptor: the
# file's removal was armed before it existed.
if [[ -n $signal_shim ]]; then
  LD_PRELOAD=$signal_shim VORN_SIGNAL_AFTER_CREATING=/.vorn-save- \
    "$cli" --t0 300 --tend 310 -o "$work/target/results.txt" 2>/dev/null
  status=$?
  [[ $status == 143 ]] || fail "SIGTERM as the temporary file is created: exit status $status"
  only_target_left "SIGTERM as the temporary file is created"
else
  echo "# skipped: a signal as the temporary file is created (no shim under the sanitizers)"
fi

# Without standard output the file is written all the same, and nothing meant for standard
# output goes into it: -o writes nothing there and ends with 0. With --csv the rows cannot be
# written, which ends the Run with 1 like any failure to write standard output, and a Run that
# failed saves nothing; no row found its way into a file.
"$cli" --t0 300 --tend 310 -o "$work/closed.txt" >&- 2>"$work/stderr"
status=$?
[[ $status == 0 && ! -s $work/stderr ]] || fail "closed standard output: exit status $status, $(cat "$work/stderr")"
cmp -s "$work/closed.txt" "$work/old" || fail "closed standard output: the file differs"
"$cli" --csv --t0 300 --tend 310 -o "$work/closed-csv.txt" >&- 2>"$work/stderr"
status=$?
[[ $status == 1 ]] || fail "closed standard output with --csv: exit status $status"
grep -qx "vorn-cli: standard output: Bad file descriptor" "$work/stderr" ||
  fail "closed standard output with --csv: $(cat "$work/stderr")"
[[ -e $work/closed-csv.txt ]] && fail "closed standard output with --csv: a file was saved"

# A file-size limit is a write error, not a killed process.
(
  ulimit -f 8
  "$cli" --tend 5000 -o "$work/target/results.txt" 2>"$work/stderr"
  echo $? >"$work/status"
)
[[ $(cat "$work/status") == 1 ]] || fail "file-size limit: exit status $(cat "$work/status")"
grep -qx "ストリームへの書き込みエラー" "$work/stderr" || fail "file-size limit: $(cat "$work/stderr")"
only_target_left "file-size limit"

if [[ $failures -eq 0 ]]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
[[ $failures -eq 0 ]]
