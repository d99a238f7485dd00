#!/usr/bin/env bash
# Smoke test under a real X server: proves that vorn starts with the xcb platform plugin
# (not the offscreen one the QtTest suites use), maps its window at the form's size, ends
# cleanly on SIGTERM and on the window manager's close in the middle of a long Run, fits a
# measured curve on the analysis page and exports its peak table through the real dialogs, opens
# two curves at once as a series and exports its report, ends cleanly on the window manager's
# close in the middle of a fit, reads a sequence file's records as counts and a saved calculation
# as nanoamperes, reaches the peak table by Tab and holds a value typed there, moves the analysis
# page into a
# window of its own that grows to the screen and still ends on the main window's close, gives the
# analysis page the room of a main window grown to the screen, fails
# loudly rather than crashing when there is no display, and keeps its settings in the test's own
# folder, never in a configuration the home already holds.
#
# usage: smoke.sh PATH-TO-VORN [PATH-TO-vorn_send_window_close [PATH-TO-vorn-cli]]
# needs: xvfb-run (xvfb, xauth), xwininfo and xprop (x11-utils), xdotool, coreutils timeout,
# import and convert (imagemagick);
# without the second argument the closes during a Run and a fit are not tried, without the third
# the units of a saved calculation and of a sequence file.
set -u

if [ "${1:-}" != --inside-x ]; then
  vorn=${1:?usage: smoke.sh PATH-TO-VORN [PATH-TO-vorn_send_window_close]}
  closer=${2:-}
  [ -x "$vorn" ] || { echo "smoke: $vorn is not an executable file" >&2; exit 1; }
  for tool in xvfb-run xwininfo timeout; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 1; }
  done
  # One X server for the whole run; -a picks a free display number so that parallel
  # ctest runs do not collide. Without -noreset the server resets whenever its last client
  # leaves, and a vorn started right after the previous one ended could find no server.
  cli=${3:-}
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inside-x "$vorn" "$closer" "$cli"
fi
vorn=$2
closer=$3
cli=$4
# A measured glow curve of the analysis tests.
curve=$(cd "$(dirname "$0")/../analysis/data" && pwd)/lbo.csv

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

source "$(dirname "$0")/x11_common.sh"

# Waits for vorn to end; checks that it ends within exit_seconds with status 0.
expect_clean_exit() {
  expect_exit_within "$1" "$exit_seconds" "$(now)"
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

  # Not vorn's unmapped leader window, which has the same name: a dialog that is up.
  local progress=""
  wait_for_window dialog vorn "$start_seconds" && progress=$found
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

# The first visible window of vorn of this kind with this name (any name when empty), or
# nothing: a "dialog" is one the window system knows as a dialog (_NET_WM_WINDOW_TYPE_DIALOG),
# a "menu" a popup that bypasses the window manager (override-redirect).
visible_window() {
  local kind=$1 name=${2:-} w
  for w in $(timeout 5 xdotool search --onlyvisible --class vorn 2>/dev/null); do
    if [ -n "$name" ] && [ "$(timeout 5 xdotool getwindowname "$w")" != "$name" ]; then
      continue
    fi
    case $kind in
      dialog) timeout 5 xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG ;;
      menu) timeout 5 xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' ;;
    esac && { echo "$w"; return; }
  done
}

# Polls for a visible window of this kind and name for up to `seconds`; sets found.
wait_for_window() {
  local kind=$1 name=$2 seconds=$3
  local deadline=$((SECONDS + seconds))
  found=""
  while [ $SECONDS -lt $deadline ]; do
    found=$(visible_window "$kind" "$name")
    [ -n "$found" ] && return 0
    sleep 0.1
  done
  return 1
}

# Switches to the analysis page (Ctrl+Tab from the first page; not with a second argument, for a
# page already shown) and opens a file through the real open dialog (ファイルを開く, Alt+O), whose
# file name field takes the typed path.
open_on_analysis_page() {
  local file=$1
  xdotool windowfocus --sync "$id"
  [ -n "${2:-}" ] || xdotool key ctrl+Tab
  xdotool key alt+o
  if ! wait_for_window dialog "測定データを開く" "$start_seconds"; then
    not_ok "no open dialog after Alt+O on the analysis page"
    return 1
  fi
  xdotool type --delay 2 "$file"
  xdotool key Return
  local deadline=$((SECONDS + start_seconds))
  while [ -n "$(visible_window dialog "測定データを開く")" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  # The file is read on a worker, with a progress display after half a second: the page takes
  # its commands again once no display has been up for longer than that.
  local quiet_since=$SECONDS
  while [ $((SECONDS - quiet_since)) -lt 2 ] && [ $SECONDS -lt $deadline ]; do
    [ -n "$(visible_window dialog vorn)" ] && quiet_since=$SECONDS
    sleep 0.1
  done
  xdotool windowfocus --sync "$id"
}

# Fits (解析実行, Alt+F) and opens the export menu (エクスポート, Alt+E). The export button takes
# Alt+E only once the fit has ended, which is how the wait for the fit knows it is over; fails
# and returns 1 when the menu does not open within 60 s.
fit_until_export_menu() {
  xdotool key alt+f
  local deadline=$((SECONDS + 60)) menu=""
  while [ $SECONDS -lt $deadline ] && [ -z "$menu" ]; do
    # Without a window manager the input focus falls back to the root window when the fit's
    # progress display, which had it, is unmapped; a window manager would give it back.
    xdotool windowfocus "$id" 2>/dev/null
    xdotool key alt+e
    wait_for_window menu "" 1 && menu=$found
  done
  if [ -z "$menu" ]; then
    not_ok "the export menu never opened: the fit did not end within 60 s"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return 1
  fi
}

# Types a path into the real export dialog and waits for the file to be written.
export_to() {
  local file=$1
  if ! wait_for_window dialog "エクスポート" "$start_seconds"; then
    return 1
  fi
  xdotool key ctrl+a
  xdotool type --delay 2 "$file"
  xdotool key Return
  local wait_until=$((SECONDS + exit_seconds))
  while [ ! -s "$file" ] && [ $SECONDS -lt $wait_until ]; do
    sleep 0.1
  done
}

# Open, fit and export the peak table as CSV (the export menu's first item) through the real
# dialogs.
check_analysis_page() {
  start_vorn || return
  open_on_analysis_page "$curve" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  fit_until_export_menu || return
  ok "a fit of $(basename "$curve") on the analysis page ended"
  xdotool key Down Return
  if ! export_to "$work/peaks.csv"; then
    not_ok "no export dialog after choosing the peak table"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  if head -n 1 "$work/peaks.csv" 2>/dev/null | grep -q '^peak,kinetics,tm_K,' &&
     [ "$(wc -l <"$work/peaks.csv")" -ge 2 ]; then
    ok "the exported peak table has $(($(wc -l <"$work/peaks.csv") - 1)) peaks"
  else
    not_ok "no peak table was exported to $work/peaks.csv"
  fi
  kill -TERM "$pid"
  expect_clean_exit "SIGTERM after a fit"
}

# Two files chosen at once in the real open dialog, each name in quotes as the dialog takes
# several, are a series: fitted curve by curve, and its report exported through the series' own
# item of the export menu (系列の報告 (テキスト), its letter T).
check_analysis_series() {
  local second
  second=$(dirname "$curve")/mgo.csv
  start_vorn || return
  open_on_analysis_page "\"$curve\" \"$second\"" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  fit_until_export_menu || return
  ok "a fit of the series of $(basename "$curve") and $(basename "$second") ended"
  xdotool key t
  if ! export_to "$work/series.txt"; then
    not_ok "no export dialog after choosing the series' report"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  if [ "$(head -n 1 "$work/series.txt" 2>/dev/null)" = "Series of 2 curves: each curve on its own" ]; then
    ok "the exported report is the series' of 2 curves"
  else
    not_ok "no report of a series of 2 curves in $work/series.txt: $(head -n 1 "$work/series.txt" 2>/dev/null)"
  fi
  kill -TERM "$pid"
  expect_clean_exit "SIGTERM after a series' fit"
}

# A fit of a million points takes many seconds and brings up its progress display; the window
# manager's close on the main window then stops the fit where it is and ends vorn within two
# seconds, as a user expects of a close.
check_close_during_fit() {
  if [ -z "$closer" ]; then
    echo "# skipped: the window manager's close during a fit (no vorn_send_window_close given)"
    return
  fi
  awk 'BEGIN { print "T,I"; for (i = 0; i < 1000000; i++) { t = 300 + i * 0.0004;
         printf "%.4f,%.6g\n", t, 1e4 * exp(-((t - 400) / 12) ^ 2) + 4e3 * exp(-((t - 470) / 15) ^ 2) } }' \
    >"$work/long.csv"
  start_vorn || return
  open_on_analysis_page "$work/long.csv" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  xdotool key alt+f
  if ! wait_for_window dialog vorn "$start_seconds"; then
    not_ok "no progress display appeared during the fit of 1,000,000 points"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  ok "the fit's progress display ($found) is up"
  local closed_at
  closed_at=$(now)
  "$closer" Form1 || { not_ok "could not send the close to Form1"; kill -KILL "$pid"; return; }
  expect_exit_within "the window manager's close during a fit of 1,000,000 points" 2 "$closed_at"
}

# 別ウィンドウで開く (Alt+W) puts the analysis page into a window of its own, titled with the open
# file, that fits the screen; grown to the whole screen (no window manager here to maximise it, so
# the window is sized as a maximise would), it keeps that size. The window manager's close on the
# main window then ends vorn although the analysis window is still up. The offscreen tests check
# that the page's table shows every column in a window that large.
check_analysis_window() {
  if [ -z "$closer" ]; then
    echo "# skipped: the analysis window (no vorn_send_window_close given)"
    return
  fi
  start_vorn || return
  open_on_analysis_page "$curve" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  xdotool key alt+w
  local own="" deadline=$((SECONDS + start_seconds))
  while [ $SECONDS -lt $deadline ] && [ -z "$own" ]; do
    own=$(timeout 5 xdotool search --onlyvisible --name "^$(basename "$curve") - vorn " 2>/dev/null | head -n 1)
    [ -n "$own" ] || sleep 0.1
  done
  if [ -z "$own" ]; then
    not_ok "no window \"$(basename "$curve") - vorn 解析\" after Alt+W on the analysis page"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  local screen_width screen_height width height info
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  info=$(xwininfo -id "$own")
  width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  if [ "$width" -gt "$expected_width" ] && [ "$height" -gt "$expected_height" ] &&
     [ "$width" -le "$screen_width" ] && [ "$height" -le "$screen_height" ]; then
    ok "the analysis window ($own) opens at ${width}x${height}, larger than the form, within the screen"
  else
    not_ok "the analysis window opens at ${width}x${height}; the form is ${expected_width}x${expected_height}, the screen ${screen_width}x${screen_height}"
  fi
  xdotool windowmove --sync "$own" 0 0
  xdotool windowsize --sync "$own" "$screen_width" "$screen_height"
  info=$(xwininfo -id "$own")
  width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  if [ "$width" -eq "$screen_width" ] && [ "$height" -eq "$screen_height" ]; then
    ok "the analysis window grows to the screen, ${width}x${height}"
  else
    not_ok "the analysis window is ${width}x${height} after sizing it to the screen ${screen_width}x${screen_height}"
  fi
  "$closer" Form1 || { not_ok "could not send the close to Form1"; kill -KILL "$pid"; return; }
  expect_clean_exit "the window manager's close on the main window with the analysis window up"
}

# The main window grown to the screen (no window manager here to maximise it, so the window is
# sized as a maximise would) gives the analysis page the room: the chart, the opened curve drawn
# in it, reaches into the part of the window right of the form's drawn width, which stays one
# flat colour where the page control keeps the drawn size.
check_window_grows() {
  for tool in import convert; do
    command -v "$tool" >/dev/null || { not_ok "$tool (imagemagick) is not installed"; return; }
  done
  start_vorn || return
  open_on_analysis_page "$curve" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  local screen_width screen_height width height info spread
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  xdotool windowmove --sync "$id" 0 0
  xdotool windowsize --sync "$id" "$screen_width" "$screen_height"
  info=$(xwininfo -id "$id")
  width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  if [ "$width" -ne "$screen_width" ] || [ "$height" -ne "$screen_height" ]; then
    not_ok "the main window is ${width}x${height} after sizing it to the screen ${screen_width}x${screen_height}"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  # The strip right of the form, from the tab bar down to half the screen: the chart's place.
  local x=$((expected_width + 20)) y=40
  local strip="$((screen_width - x - 20))x$((screen_height / 2 - y))+$x+$y"
  local deadline=$((SECONDS + start_seconds))
  spread=0
  while [ $SECONDS -lt $deadline ]; do
    import -window "$id" "$work/grown.png" 2>/dev/null &&
      spread=$(convert "$work/grown.png" -crop "$strip" +repage -colorspace Gray \
                 -format '%[fx:standard_deviation]' info:)
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
    sleep 0.2
  done
  if awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
    ok "the analysis page fills the main window grown to ${width}x${height} (spread $spread right of the form)"
  else
    not_ok "right of the form's width the main window grown to ${width}x${height} is one flat colour (spread $spread)"
  fi
  kill -TERM "$pid"
  expect_clean_exit "SIGTERM with the main window grown"
}

# What a file says of its values is how they are read: a sequence file's TL records as counts, a
# saved calculation as nanoamperes; each fitted and its peak table exported as JSON (the export
# menu's ピーク表 (JSON), its letter J), which names the unit of the fit.
check_file_units() {
  if [ -z "$cli" ]; then
    echo "# skipped: the units of the files (no vorn-cli given)"
    return
  fi
  local binx saved=$work/level.txt
  binx=$(dirname "$curve")/instrument/BINfile_V8.binx
  "$cli" --t0 250 --tend 450 --beta 3 -o "$saved" || { not_ok "vorn-cli could not save a Run"; return; }
  start_vorn || return
  local file json unit again=""
  for file in "$binx" "$saved"; do
    json=$work/$(basename "$file").json
    open_on_analysis_page "$file" $again || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
    again=yes
    fit_until_export_menu || return
    xdotool key j
    if ! export_to "$json"; then
      not_ok "no export dialog after choosing the peak table (JSON) of $(basename "$file")"
      kill -KILL "$pid"; wait "$pid" 2>/dev/null
      return
    fi
    unit=$(sed -n 's/^  "unit": "\(.*\)",$/\1/p' "$json")
    case $file in
      "$binx") [ "$unit" = counts ] && ok "$(basename "$file") is fitted in counts" ||
                 not_ok "$(basename "$file") is fitted in '$unit', not counts" ;;
      *) [ "$unit" = nA ] && ok "a saved calculation is fitted in nA" ||
           not_ok "a saved calculation is fitted in '$unit', not nA" ;;
    esac
  done
  kill -TERM "$pid"
  expect_clean_exit "SIGTERM after the fits of a sequence file and a saved calculation"
}

# Tab reaches the peak table: from 反応次数 (its label's Alt+K) past the fit's fields and
# commands and the chart's two boxes, eleven stops, the table takes the focus with no cell
# current; Right goes to the first cell (the kinetics), Right again to Tm, F2 edits it, and the
# value typed holds that peak's Tm for the next fit, which the peak table exported as JSON then
# shows.
check_tab_reaches_table() {
  # A file the page has not seen: the record kept of the curve by the checks before would come
  # back with it, its fit shown before this one's.
  local fresh=$work/tab-order.csv
  cp "$curve" "$fresh"
  start_vorn || return
  open_on_analysis_page "$fresh" || { kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; }
  fit_until_export_menu || return
  xdotool key Escape
  xdotool key alt+k
  local i
  for i in $(seq 11); do xdotool key Tab; done
  xdotool key Right Right F2 ctrl+a
  xdotool type 470
  xdotool key Return
  fit_until_export_menu || return
  xdotool key j
  if ! export_to "$work/held.json"; then
    not_ok "no export dialog after the fit with a Tm typed into the table"
    kill -KILL "$pid"; wait "$pid" 2>/dev/null
    return
  fi
  if grep -Eq '^      "tm_K": 470(\.0)?,$' "$work/held.json"; then
    ok "Tab reaches the peak table, whose Tm typed holds the next fit's peak"
  else
    not_ok "the fit after Tab to the table and a Tm typed holds no peak at 470 K: $(grep tm_K "$work/held.json" | tr -d ' \n')"
  fi
  kill -TERM "$pid"
  expect_clean_exit "SIGTERM after a fit told of its peaks from the table"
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

# The analysis page saved what it was set to, into the test's folder, and nothing else changed.
check_settings_kept_apart() {
  if [ -s "$XDG_CONFIG_HOME/vorn/vorn.conf" ]; then
    ok "the analysis page's settings went to the test's own configuration folder"
  else
    not_ok "the analysis page saved no settings in $XDG_CONFIG_HOME"
  fi
  check_configuration_kept
}

check_window
check_close_during_run
check_analysis_page
check_analysis_series
check_close_during_fit
check_analysis_window
check_window_grows
check_file_units
check_tab_reaches_table
check_no_display
check_settings_kept_apart

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
