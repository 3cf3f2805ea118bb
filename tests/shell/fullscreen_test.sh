#!/usr/bin/env bash
# The window's size on a 1024x768 screen, with no window manager and (when
# openbox is installed) with one: --fullscreen covers the screen and shows the
# whole picture (240x320 at scale 2, centred); F11 gives the window its old place
# and size back; --scale 3, whose window would not fit, is lowered to 2 with one
# line saying so. Exit status 77 (skipped) when a tool is missing.
set -u
game=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo xwd python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/window_session.sh"
cp -r "$data" "$work/data"
rm -f "$work/data/korvane"
failures=0
passed=0
fail() {
  echo "FAIL ($case): $*"
  failures=$((failures + 1))
}

# Starts the game with the given options; its window id in $window once it shows.
# A game that ends before showing one is started again (three tries in all), and
# a slow build (the sanitizers') gets a minute a try.
start() {
  for _ in 1 2 3; do
    ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" --data "$work/data" "$@" \
      >"$work/game.log" 2>&1 &
    gpid=$!
    wait_for_window && break
    echo "no window ($case); the game said:"
    cat "$work/game.log"
    stop
  done
  sleep 2 # the splash is up, the window settled
}
stop() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null && wait "$gpid" 2>/dev/null
  gpid=
}
geometry() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
  /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'; }
picture() {
  xwd -id "$window" -silent >"$work/shot.xwd" && python3 "$here/xwd_check.py" "$work/shot.xwd" | sed 's/.*picture //'
}

check_fullscreen() {
  start --fullscreen
  [ -n "$window" ] || { fail "no window"; stop; return; }
  [ "$(geometry)" = "1024x768+0+0" ] || fail "full screen is $(geometry), not 1024x768+0+0"
  [ "$(picture)" = "480x640+272+64" ] || fail "the picture is $(picture), not 480x640+272+64"
  xdotool key --window "$window" F11
  sleep 1
  # The splash may have given way to the briefing: only the picture's whole width is certain.
  case $(picture) in 480x*+0+*) ;; *) fail "after F11 the window shows $(picture), not a 480-wide picture" ;; esac
  case $(geometry) in 480x640+*) ;; *) fail "after F11 the window is $(geometry), not 480x640" ;; esac
  stop
  passed=$((passed + 1))
}

case="no window manager"
check_fullscreen
case="scale 3 on a 768-pixel screen"
start --scale 3
case $(geometry) in 480x640+*) ;; *) fail "the window is $(geometry), not 480x640" ;; esac
grep -qx "korvane: window scale 3: a 720x960 window does not fit the screen; using scale 2" "$work/game.log" ||
  { fail "no line says the scale was lowered"; cat "$work/game.log"; }
stop
passed=$((passed + 1))
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  sleep 1
  case="openbox"
  check_fullscreen
  kill "$wm" 2>/dev/null
fi
echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
