#!/usr/bin/env bash
# The window manager's close under load: with both cores of a small machine kept busy, every
# close of the main window ends vorn well within a generous bound, whether it comes just after
# the window appeared, after a click and a short Run, or in the middle of a long Run.
#
# A close can only be sent to a window that exists: a window manager offers its close button on
# a mapped window. Under load vorn takes several times longer to map its window, so each case
# waits for the mapped window first and then measures from the close to the end of the program.
#
# usage: close_under_load.sh PATH-TO-VORN PATH-TO-vorn_send_window_close
# needs: xvfb-run (xvfb, xauth), xwininfo (x11-utils), xdotool
set -u

if [ "${1:-}" != --inside-x ]; then
  vorn=${1:?usage: close_under_load.sh PATH-TO-VORN PATH-TO-vorn_send_window_close}
  closer=${2:?usage: close_under_load.sh PATH-TO-VORN PATH-TO-vorn_send_window_close}
  for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "close_under_load: $tool is not installed" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inside-x "$vorn" "$closer"
fi
vorn=$2
closer=$3

# Generous: unloaded, vorn ends about a tenth of a second after the close.
exit_seconds=10
start_seconds=60
# One busy loop per core, beside vorn and the X server.
busy_loops=2

passed=0
failed=0
ok() { echo "ok - $*"; passed=$((passed + 1)); }
not_ok() { echo "not ok - $*" >&2; failed=$((failed + 1)); }

work=$(mktemp -d)
busy=()
cleanup() {
  for loop in "${busy[@]}"; do kill "$loop" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq "$busy_loops"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

source "$(dirname "$0")/x11_common.sh"

# Sends the close and checks that vorn ends with status 0 within exit_seconds.
close_and_expect_exit() {
  local what=$1 sent deadline
  if ! "$closer" Form1; then
    not_ok "could not send the close $what"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  sent=$(now)
  expect_exit_within "the close $what" "$exit_seconds" "$sent"
}

# Into 開始温度 (Edit4) with the mouse; the Tab key then walks through the fields to 実行.
click_into_fields() {
  xdotool windowfocus --sync "$id"
  xdotool mousemove --window "$id" 72 208 click 1
}

close_after_start() {
  local delay=$1
  start_vorn || return
  sleep "$delay"
  close_and_expect_exit "${delay} s after the window appeared"
}

# A click into a field, then a Run of the fields as they are (2,001 points, drawn at once).
close_after_click() {
  local delay=$1
  start_vorn || return
  click_into_fields
  xdotool key Tab Tab Tab Tab Tab space
  sleep "$delay"
  close_and_expect_exit "${delay} s after a click and a short Run"
}

# A Run of ten million points (1 .. 10,000,001 K, step 10,000 K), closed a while after its
# progress display came up: the longer the Run went on, the more lines the memos hold when it ends.
close_during_long_run() {
  local delay=$1
  start_vorn || return
  click_into_fields
  xdotool key ctrl+a type 1
  xdotool key Tab type 10000001
  xdotool key Tab Tab Tab
  xdotool type 10000
  xdotool key Tab space
  local deadline=$((SECONDS + start_seconds)) progress=""
  while [ -z "$progress" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
    for w in $(xdotool search --onlyvisible --name '^vorn$' 2>/dev/null); do
      progress=$w
    done
  done
  if [ -z "$progress" ]; then
    not_ok "no progress display after the long Run was started"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  sleep "$delay"
  close_and_expect_exit "${delay} s into a long Run's progress display"
}

for delay in 0 0.5 1.5; do
  close_after_start "$delay"
done
for delay in 0 1.5; do
  close_after_click "$delay"
done
for delay in 0 1 4; do
  close_during_long_run "$delay"
done
check_configuration_kept

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
