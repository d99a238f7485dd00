#!/usr/bin/env bash
# The window manager's close of an idle window after a Run, fifty times: under Xvfb with a real
# window manager (openbox), vorn is started, a Run of the fields as they are is clicked, and once
# the window is idle again the window manager is asked to close it (wmctrl -c: the manager sends
# WM_DELETE_WINDOW, as its close button does). Every close must end vorn with status 0; one that
# is lost leaves the window up and the event loop idle.
#
# usage: closes_after_run.sh PATH-TO-VORN [TRIES]
# needs: xvfb-run (xvfb, xauth), openbox, wmctrl, xdotool
set -u

if [ "${1:-}" != --inside-x ]; then
  vorn=${1:?usage: closes_after_run.sh PATH-TO-VORN [TRIES]}
  tries=${2:-50}
  for tool in xvfb-run openbox wmctrl xdotool; do
    command -v "$tool" >/dev/null || { echo "closes_after_run: $tool is not installed" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inside-x "$vorn" "$tries"
fi
vorn=$2
tries=$3

start_seconds=30
exit_seconds=10
passed=0
failed=0
ok() { echo "ok - $*"; passed=$((passed + 1)); }
not_ok() { echo "not ok - $*" >&2; failed=$((failed + 1)); }

work=$(mktemp -d)
manager=""
cleanup() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/x11_common.sh"

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The manager is up once it has claimed the screen: wmctrl then names it.
deadline=$((SECONDS + start_seconds))
until wmctrl -m >/dev/null 2>&1 || [ $SECONDS -ge $deadline ]; do
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || { echo "closes_after_run: openbox did not start" >&2; exit 1; }

# Under a window manager the form is a child of its frame, not of the root: found by its name.
start_managed_vorn() {
  QT_QPA_PLATFORM=xcb "$vorn" 2>"$work/stderr" &
  pid=$!
  id=""
  local deadline=$((SECONDS + start_seconds))
  while [ -z "$id" ] && [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || { not_ok "vorn ended before its window appeared"; return 1; }
    id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1)
    [ -n "$id" ] || sleep 0.05
  done
  if [ -z "$id" ]; then
    not_ok "no visible window Form1 after ${start_seconds} s"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
}

for try in $(seq "$tries"); do
  start_managed_vorn || continue
  xdotool windowactivate --sync "$id" 2>/dev/null
  # 実行 (Button1) with the mouse: a Run of the fields as they are, 2,001 points, at once.
  xdotool mousemove --window "$id" 75 445 click 1
  # Idle again, at a different moment after the Run each time.
  sleep "0.$((RANDOM % 10))"
  if ! wmctrl -c Form1; then
    not_ok "try $try: the window manager found no window Form1 to close"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    continue
  fi
  expect_exit_within "the window manager's close after a Run (try $try)" "$exit_seconds" "$(now)"
done
check_configuration_kept

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
