#!/usr/bin/env bash
# Smoke test under a real X server: proves that vorn starts with the xcb platform plugin
# (not the offscreen one the QtTest suites use), maps its window at the form's size, ends
# cleanly on SIGTERM, and fails loudly rather than crashing when there is no display.
#
# usage: smoke.sh PATH-TO-VORN
# needs: xvfb-run (xvfb, xauth), xwininfo (x11-utils), coreutils timeout
set -u

if [ "${1:-}" != --inside-x ]; then
  vorn=${1:?usage: smoke.sh PATH-TO-VORN}
  [ -x "$vorn" ] || { echo "smoke: $vorn is not an executable file" >&2; exit 1; }
  for tool in xvfb-run xwininfo timeout; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 1; }
  done
  # One X server for the whole run; -a picks a free display number so that parallel
  # ctest runs do not collide.
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-x "$vorn"
fi
vorn=$2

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
exit_seconds=5

check_window() {
  QT_QPA_PLATFORM=xcb "$vorn" 2>"$work/stderr" &
  local pid=$!

  local id="" deadline=$((SECONDS + start_seconds))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      not_ok "vorn ended with status $? before its window appeared; stderr:"
      sed 's/^/    /' "$work/stderr" >&2
      return
    fi
    # Without a window manager every top-level window is a direct child of the root.
    id=$(xwininfo -root -children 2>/dev/null | awk '/"Form1":/ { print $1; exit }')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      break
    fi
    id=""
    sleep 0.2
  done

  if [ -z "$id" ]; then
    not_ok "no mapped top-level window named Form1 after ${start_seconds} s; top-level windows:"
    xwininfo -root -children 2>&1 | sed 's/^/    /' >&2
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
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
  deadline=$((SECONDS + exit_seconds))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    not_ok "vorn still runs ${exit_seconds} s after SIGTERM"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  local status=$?
  if [ $status -eq 0 ]; then
    ok "vorn exits with status 0 on SIGTERM"
  else
    not_ok "vorn exits with status $status on SIGTERM, expected 0; stderr:"
    sed 's/^/    /' "$work/stderr" >&2
  fi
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
check_no_display

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
