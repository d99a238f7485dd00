#!/usr/bin/env bash
# Takes the screenshots shown in the documentation from a built vorn: the window after Run, the
# details tab, the analysis tab after the automatic analysis of the measured NaCl glow curve of the
# tests, and the same analysis in its own window at its default size. It drives the real program under its own Xvfb with synthetic mouse
# clicks and keys, so the pictures show exactly what a user sees.
#
# usage: scripts/screenshots.sh PATH-TO-VORN [OUTPUT-DIR]   (OUTPUT-DIR defaults to docs/)
# needs: xvfb (Xvfb), x11-utils (xwininfo), xdotool, imagemagick (import),
#        and the Japanese fonts the window uses (fonts-ipafont)
set -euo pipefail

vorn=${1:?usage: screenshots.sh PATH-TO-VORN [OUTPUT-DIR]}
out=${2:-$(cd "$(dirname "$0")/.." && pwd)/docs}
[ -x "$vorn" ] || { echo "screenshots: $vorn is not an executable file" >&2; exit 1; }
for tool in Xvfb xwininfo xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"

# Where the controls are, in window coordinates. The form places Button1 (Run) at 16,400
# (113x41) on the first tab page; the page itself sits below the tab bar, whose height and
# tab widths come from the style and the font, so these were measured on the real window.
page_x=${VORN_PAGE_X:-2}
page_y=${VORN_PAGE_Y:-25}
run_x=$((page_x + 16 + 113 / 2))
run_y=$((page_y + 400 + 41 / 2))
details_tab_x=${VORN_DETAILS_TAB_X:-120}
details_tab_y=${VORN_DETAILS_TAB_Y:-12}
analysis_tab_x=${VORN_ANALYSIS_TAB_X:-72}
# ファイルを開く on the analysis page: the page's layout puts it 6 pixels in, 170 wide.
open_x=$((page_x + 6 + 170 / 2))
open_y=$((page_y + 6 + 11))
curve=$(cd "$(dirname "$0")/.." && pwd)/tests/analysis/data/salt.csv

display_number=90
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=":${display_number}"

xvfb_pid=""
vorn_pid=""
work=""
config=""
cleanup() {
  if [ -n "$vorn_pid" ]; then kill "$vorn_pid" 2>/dev/null || true; wait "$vorn_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
  if [ -n "$config" ]; then rm -rf "$config"; fi
}
trap cleanup EXIT

# Larger than the analysis window's default size, which it then keeps.
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || { echo "screenshots: Xvfb did not start on $DISPLAY" >&2; exit 1; }

# A first start: the keys below follow the page as it is before anything was kept, and a file's
# record kept from an earlier start (its settings, its fit) would move them.
config=$(mktemp -d)
XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb "$vorn" &
vorn_pid=$!

window=""
for _ in $(seq 100); do
  window=$(xwininfo -root -children | awk '/"Form1":/ { print $1; exit }')
  if [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
    break
  fi
  window=""
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshots: no window named Form1 appeared" >&2; exit 1; }

info=$(xwininfo -id "$window")
win_x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
win_y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
echo "Form1 is $(awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }' <<<"$info") at ${win_x},${win_y}"

click() {
  xdotool mousemove --sync $((win_x + $1)) $((win_y + $2)) click 1
  # Move the pointer off the control so that no hover highlight is in the picture, and
  # let the program compute and repaint before the picture is taken.
  xdotool mousemove 1590 990
  sleep 1.5
}

# A click that misses its control (another style, another font, a moved widget) leaves the
# window as it was; refuse to write such a picture rather than document an idle window.
shoot_after_click() {
  local x=$1 y=$2 file=$3 what=$4
  import -window "$window" "$work/before.png"
  click "$x" "$y"
  import -window "$window" "$work/after.png"
  if cmp -s <(convert "$work/before.png" rgb:-) <(convert "$work/after.png" rgb:-); then
    echo "screenshots: clicking $what at $x,$y changed nothing; measure its position again" >&2
    exit 1
  fi
  mv "$work/after.png" "$file"
}

work=$(mktemp -d)
# Fonts and the first paint can take a moment after the window is mapped.
sleep 1
shoot_after_click "$run_x" "$run_y" "$out/screenshot-calculation.png" "Run (Button1)"
shoot_after_click "$details_tab_x" "$details_tab_y" "$out/screenshot-details.png" "the 詳細 tab"

# A visible window of vorn that bypasses the window manager: the export button's menu.
menu_is_up() {
  local w
  for w in $(xdotool search --onlyvisible --class vorn 2>/dev/null); do
    xwininfo -id "$w" | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}

# The analysis page: open the curve through the open dialog, then from ファイルを開く the Tab
# key reaches, past the recent files' menu, the columns and °C, the unit (カウント, the last), past
# the sign the peak count (自動, the first), past the background and the kinetics β (60 K/min; the
# curves were heated at 1 K/s), and 解析実行 is Alt+F. The export button takes Alt+E only once the
# fit has ended, which is how the script knows it has; meanwhile the focus rests on the check
# box after the fields, since a field would take the letter. Then, past the range, the commands
# and the chart's two boxes, the first peak is chosen in the table, which the chart draws
# thicker.
click "$analysis_tab_x" "$details_tab_y"
xdotool mousemove --sync $((win_x + open_x)) $((win_y + open_y)) click 1
for _ in $(seq 50); do
  xwininfo -root -children | grep -q '"測定データを開く":' && break
  sleep 0.1
done
xdotool type --delay 2 "$curve"
xdotool key Return
# The file is read on a worker, the page locked meanwhile: the keys wait until it is read.
sleep 3
xdotool windowfocus --sync "$window"
xdotool key Tab Tab Tab Tab Tab End Tab Tab Home Tab Tab Tab ctrl+a
xdotool type 60
xdotool key Tab Tab alt+f
fitted=""
for _ in $(seq 240); do
  # Without a window manager the focus falls to the root window when the fit's progress
  # display, which had it, goes away.
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key alt+e
  sleep 0.5
  if menu_is_up; then
    fitted=yes
    xdotool key Escape
    break
  fi
done
[ -n "$fitted" ] || { import -window root "$out/failed.png"; echo "screenshots: the fit did not end within 2 minutes (the screen: $out/failed.png)" >&2; exit 1; }
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Down
xdotool mousemove 1590 990
sleep 1
import -window "$window" "$out/screenshot-analysis.png"

# 別ウィンドウで開く (Alt+W) moves the page with its fit into a window of its own.
xdotool key alt+w
own=""
for _ in $(seq 50); do
  own=$(xdotool search --onlyvisible --name "^$(basename "$curve") - " 2>/dev/null | head -n 1 || true)
  [ -n "$own" ] && break
  sleep 0.1
done
[ -n "$own" ] || { echo "screenshots: no analysis window appeared after Alt+W" >&2; exit 1; }
xdotool mousemove 1590 990
sleep 1.5
echo "the analysis window is $(xwininfo -id "$own" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }')"
import -window "$own" "$out/screenshot-analysis-window.png"

# The 統計 tab under the chart of the analysis window: the counts and kinetics tried and the
# correlation matrix.
xdotool mousemove --window "$own" 351 597 click 1
xdotool mousemove 1590 990
sleep 1
import -window "$own" "$out/screenshot-statistics.png"

# タブに戻す (Alt+W) puts the page back into the main window, which then grows to the screen's
# size: the 解析 page fills it.
xdotool key alt+w
sleep 1
xdotool windowsize --sync "$window" 1280 800 2>/dev/null || xdotool windowsize "$window" 1280 800
xdotool mousemove 1590 990
sleep 1.5
import -window "$window" "$out/screenshot-main-grown.png"

echo "wrote $out/screenshot-calculation.png, $out/screenshot-details.png, $out/screenshot-analysis.png, $out/screenshot-analysis-window.png, $out/screenshot-statistics.png and $out/screenshot-main-grown.png"
