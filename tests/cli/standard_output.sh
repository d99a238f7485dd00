#!/usr/bin/env bash
# vorn-cli's standard output: written as the lines are computed, every failure to write it
# reported, the defaults read under a decimal-comma locale, and running out of memory reported
# like a fault.
#
# usage: standard_output.sh path/to/vorn-cli [path/to/the out-of-memory shim]
set -uo pipefail
cli=${1:?usage: standard_output.sh path/to/vorn-cli [shim]}
shim=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
passed=0
failures=0
check() { # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# --- Every failure to write standard output is an error with its reason ---------------------
expect_output_error() { # WHAT REASON COMMAND...
  local what=$1 reason=$2
  shift 2
  "$@" 2>"$work/stderr"
  local status=$?
  check "$what: exit status $status, expected 1" test "$status" -eq 1
  check "$what: message '$(head -c 200 "$work/stderr")'" \
    grep -qx "vorn-cli: standard output: $reason" "$work/stderr"
}
expect_output_error "a full disk" "No space left on device" sh -c "exec \"$cli\" >/dev/full"
expect_output_error "a closed standard output" "Bad file descriptor" sh -c "exec \"$cli\" >&-"
# With SIGPIPE ignored a reader that went away is a write error (EPIPE), not a silent end.
(
  trap '' PIPE
  "$cli" --t0 1 --tend 1000000 2>"$work/pipe-stderr" | head -n 1 >/dev/null
  echo "${PIPESTATUS[0]}" >"$work/pipe-status"
)
check "a closed pipe: exit status $(cat "$work/pipe-status"), expected 1" \
  test "$(cat "$work/pipe-status")" -eq 1
check "a closed pipe: message '$(cat "$work/pipe-stderr")'" \
  grep -qx "vorn-cli: standard output: Broken pipe" "$work/pipe-stderr"
# A file-size limit stops the output with EFBIG instead of killing the process.
(
  ulimit -f 8
  "$cli" --tend 5000 >"$work/limited" 2>"$work/limited-stderr"
  echo $? >"$work/limited-status"
)
check "a file-size limit: exit status $(cat "$work/limited-status"), expected 1" \
  test "$(cat "$work/limited-status")" -eq 1
check "a file-size limit: message '$(cat "$work/limited-stderr")'" \
  grep -qx "vorn-cli: standard output: File too large" "$work/limited-stderr"

# --- The lines come out while the Run goes on -------------------------------------------------
# A hundred million points take far longer than reading the first line: the tool must still be
# running when the first line has arrived.
mkfifo "$work/fifo"
"$cli" --t0 1 --tend 100000001 --step 10000000 >"$work/fifo" 2>/dev/null &
pid=$!
exec 3<"$work/fifo"
IFS= read -r first <&3
check "the first line '$first' is the header's first line" \
  test "$first" = "トラップの面密度＝10000000000000(cm-2)"
check "the Run still goes on after its first line was read" kill -0 "$pid"
exec 3<&-
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# --- A decimal-comma locale -------------------------------------------------------------------
# The defaults are the form's values written with the locale's separator; the help says so.
if localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8" 2>/dev/null; then
  export LOCPATH=$work
  LC_ALL=de_DE.UTF-8 "$cli" --t0 250 --tend 250 >"$work/comma" 2>"$work/comma-stderr"
  status=$?
  check "defaults under de_DE: exit status $status, stderr '$(cat "$work/comma-stderr")'" \
    test "$status" -eq 0
  check "defaults under de_DE: the energy line" grep -qx '活性化エネルギー＝0,8(eV)' "$work/comma"
  check "defaults under de_DE: the step line" grep -qx '積分精度＝0,1' "$work/comma"
  LC_ALL=de_DE.UTF-8 "$cli" --help >"$work/help"
  check "help under de_DE names the defaults with a comma" \
    grep -q '(default 0,8)' "$work/help"
  unset LOCPATH
else
  echo "FAIL: cannot build the de_DE.UTF-8 locale (is the locales package installed?)"
  failures=$((failures + 1))
fi

# --- Out of memory ----------------------------------------------------------------------------
# A text of 120,000 characters in a field needs allocations of that size; with the preloaded
# operator new they fail as on a machine without the memory.
if [[ -n "$shim" ]]; then
  long=$(head -c 120000 /dev/zero | tr '\0' 7)
  LD_PRELOAD=$shim VORN_FAIL_ALLOCATIONS_FROM=100000 "$cli" --nt "$long" >/dev/null \
    2>"$work/oom-stderr"
  status=$?
  check "out of memory: exit status $status, expected 1" test "$status" -eq 1
  check "out of memory: message '$(head -c 200 "$work/oom-stderr")'" \
    grep -qx "メモリが不足しています" "$work/oom-stderr"
else
  echo "# skipped: out of memory (no allocation shim under the sanitizers)"
fi

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]
