# What the tests that drive the real program under Xvfb share, sourced by smoke.sh and
# close_under_load.sh. They set `vorn`, `work` (a folder for vorn's stderr), `start_seconds`,
# and the ok / not_ok reporters before sourcing this and calling these.

# The window keeps the analysis page's last settings with QSettings:
# $XDG_CONFIG_HOME/vorn/vorn.conf, else ~/.config/vorn/vorn.conf. Every vorn started here gets a
# configuration folder of the test's own, and a home of its own holding a planted configuration
# that check_configuration_kept compares at the end: a vorn that wrote there would have written
# into the settings of the user who runs the tests.
export XDG_CONFIG_HOME=$work/config
export HOME=$work/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME/.config/vorn"
printf '[analysis]\nheatingRate=planted by the test\n' >"$HOME/.config/vorn/vorn.conf"
cp "$HOME/.config/vorn/vorn.conf" "$work/planted.conf"

check_configuration_kept() {
  if cmp -s "$work/planted.conf" "$HOME/.config/vorn/vorn.conf"; then
    ok "the configuration already in the home is as it was"
  else
    not_ok "vorn wrote into the home's configuration: $(head -c 300 "$HOME/.config/vorn/vorn.conf")"
  fi
}

now() { date +%s.%N; }
# Seconds from $1 (a `now`) to now, to the hundredth.
since() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.2f", to - from }'; }

# The id of the mapped top-level window with this name, or nothing. Without a window manager
# every top-level window is a direct child of the root.
mapped_window() {
  local id
  id=$(xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" '$2 == name { print $1; exit }')
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    echo "$id"
  fi
}

# Starts vorn and waits for its mapped window Form1; sets pid and id, or fails and returns 1.
start_vorn() {
  QT_QPA_PLATFORM=xcb "$vorn" 2>"$work/stderr" &
  pid=$!
  id=""
  local began deadline
  began=$(now)
  deadline=$((SECONDS + start_seconds))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      not_ok "vorn ended with status $? before its window appeared; stderr:"
      sed 's/^/    /' "$work/stderr" >&2
      return 1
    fi
    id=$(mapped_window Form1)
    if [ -n "$id" ]; then
      echo "# window mapped $(since "$began") s after the start"
      return 0
    fi
    sleep 0.05
  done
  not_ok "no mapped top-level window named Form1 after ${start_seconds} s; top-level windows:"
  xwininfo -root -children 2>&1 | sed 's/^/    /' >&2
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}

# Waits up to $2 seconds from the moment $3 (a `now`) for vorn to end after $1, and reports
# whether it ended with status 0, and how long it took. A vorn that runs on is killed.
expect_exit_within() {
  local what=$1 seconds=$2 from=$3 took status
  local deadline=$((SECONDS + ${seconds%.*} + 1))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    sleep 0.05
  done
  took=$(since "$from")
  if kill -0 "$pid" 2>/dev/null; then
    not_ok "vorn still runs ${took} s after $what"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  status=$?
  if [ $status -ne 0 ]; then
    not_ok "vorn exits with status $status after $what, expected 0; stderr:"
    sed 's/^/    /' "$work/stderr" >&2
  elif awk -v t="$took" -v s="$seconds" 'BEGIN { exit !(t <= s) }'; then
    ok "vorn exits with status 0 ${took} s after $what"
  else
    not_ok "vorn took ${took} s to end after $what, more than $seconds s"
  fi
}
