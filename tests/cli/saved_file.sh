#!/usr/bin/env bash
# vorn-cli -o writes the save buffer as the window's Save does: Shift-JIS, CR LF, no BOM.
set -uo pipefail
cli=${1:?usage: saved_file.sh path/to/vorn-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

if [[ $failures -eq 0 ]]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
[[ $failures -eq 0 ]]
