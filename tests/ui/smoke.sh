#!/usr/bin/env bash
# Smoke test under a real X server: proves that vorn starts with the xcb platform plugin
# (not the offscreen one the QtTest suites use), maps its window at the form's size, ends
# cleanly on SIGTERM and on the window manager's close in the middle of a long Run, and fails
# loudly rather than crashing when there is no display.
#
# usage: smoke.sh PATH-TO-VORN [PATH-TO-vorn_send_window_close]
# needs: xvfb-run (xvfb, xauth), xwininfo (x11-utils), xdotool, coreutils timeout; without the
# second argument the close during a Run is not tried.
set -u

if [ "${1:-}" != --inside-x ]; then
  vorn=${1:?usage: smoke.sh PATH-TO-VORN [PATH-TO-vorn_send_window_close]}
  closer=${2:-}
  [ -x "$vorn" ] || { echo "smoke: $vorn is not an executable file" >&2; exit 1; }
  for tool in xvfb-run xwininfo timeout; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 1; }
  done
  # One X server for the whole run; -a picks a free display number so that parallel
  # ctest runs do not collide.
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-x "$vorn" "$closer"
fi
vorn=$2
closer=$3

passed=0
failed=0
ok() { echo "ok - $*"; passed=$((passed + 1)); }
not_ok() { echo "not ok - $*" >&2; failed=$((failed + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected_width=694
expected_height=561
# Without a window manager there is no frame, so the window is the form's client area;
# allow for that and for style metrics, but not for a window left at Qt's default size.
size_slack=60
start_seconds=15
exit_seconds=10

# The id of the mapped top-level window with this name, or nothing. Without a window manager
# every top-level window is a direct child of the root.
mapped_window() {
  local id
  id=$(xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1; exit }')
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    echo "$id"
  fi
}

# Starts vorn and waits for its window; sets pid and id, or fails and returns 1.
start_vorn() {
  QT_QPA_PLATFORM=xcb "$vorn" 2>"$work/stderr" &
  pid=$!
  id=""
  local deadline=$((SECONDS + start_seconds))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      not_ok "vorn ended with status $? before its window appeared; stderr:"
      sed 's/^/    /' "$work/stderr" >&2
      return 1
    fi
    id=$(mapped_window Form1)
    [ -n "$id" ] && return 0
    sleep 0.2
  done
  not_ok "no mapped top-level window named Form1 after ${start_seconds} s; top-level windows:"
  xwininfo -root -children 2>&1 | sed 's/^/    /' >&2
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}

# Waits for vorn to end; checks that it ends within exit_seconds with status 0.
expect_clean_exit() {
  local what=$1
  local deadline=$((SECONDS + exit_seconds))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    not_ok "vorn still runs ${exit_seconds} s after $what"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  local status=$?
  if [ $status -eq 0 ]; then
    ok "vorn exits with status 0 after $what"
  else
    not_ok "vorn exits with status $status after $what, expected 0; stderr:"
    sed 's/^/    /' "$work/stderr" >&2
  fi
}

check_window() {
  start_vorn || return
  ok "window Form1 ($id) is mapped"

  local info width height
  info=$(xwininfo -id "$id")
  width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  echo "# Form1 is ${width}x${height} (the form is ${expected_width}x${expected_height})"
  if [ $((width - expected_width)) -le $size_slack ] && [ $((expected_width - width)) -le $size_slack ] &&
     [ $((height - expected_height)) -le $size_slack ] && [ $((expected_height - height)) -le $size_slack ]; then
    ok "window size ${width}x${height} is about ${expected_width}x${expected_height}"
  else
    not_ok "window size ${width}x${height} is far from ${expected_width}x${expected_height}"
  fi

  kill -TERM "$pid"
  expect_clean_exit SIGTERM
}

# A Run of ten million points (1 .. 10,000,001 K, step 10,000 K) brings up the progress
# display; the window manager's close on the main window then stops the Run and ends vorn.
check_close_during_run() {
  if [ -z "$closer" ]; then
    echo "# skipped: the window manager's close during a Run (no vorn_send_window_close given)"
    return
  fi
  if ! command -v xdotool >/dev/null; then
    not_ok "xdotool is not installed"
    return
  fi
  start_vorn || return
  xdotool windowfocus --sync "$id"
  # Into 開始温度 (Edit4) with the mouse; from there the Tab key selects each next field's text,
  # so typing replaces it: 終了温度 (Edit5), then three fields on 積分精度 (Edit8), then 実行.
  xdotool mousemove --window "$id" 72 208 click --repeat 2 1
  xdotool key ctrl+a type 1
  xdotool key Tab type 10000001
  xdotool key Tab Tab Tab
  xdotool type 10000
  xdotool key Tab space

  local deadline=$((SECONDS + start_seconds)) progress=""
  while [ $SECONDS -lt $deadline ] && [ -z "$progress" ]; do
    progress=$(xwininfo -root -children 2>/dev/null | grep -iE '"vorn":' | awk '{ print $1; exit }')
    sleep 0.1
  done
  if [ -z "$progress" ]; then
    not_ok "no progress display appeared after the Run was started"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  ok "the Run's progress display ($progress) is up"
  "$closer" Form1 || { not_ok "could not send the close to Form1"; kill -KILL "$pid"; return; }
  expect_clean_exit "the window manager's close during the Run"
}

check_no_display() {
  # Unsetting the platform too makes Qt pick its default (xcb on Linux), which then
  # has no server to talk to; WAYLAND_DISPLAY would let it pick Wayland instead.
  local status
  env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
    timeout -k 2 10 "$vorn" >/dev/null 2>"$work/nodisplay-stderr"
  status=$?
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    not_ok "without a display vorn did not end within 10 s"
  elif [ $status -eq 0 ]; then
    not_ok "without a display vorn exits with status 0"
  elif [ $status -ge 128 ]; then
    not_ok "without a display vorn dies of signal $((status - 128)) instead of exiting with an error"
  elif [ ! -s "$work/nodisplay-stderr" ]; then
    not_ok "without a display vorn exits with status $status but says nothing on stderr"
  else
    ok "without a display vorn exits with status $status and says: $(head -n 1 "$work/nodisplay-stderr")"
  fi
}

check_window
check_close_during_run
check_no_display

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
