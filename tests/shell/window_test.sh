#!/usr/bin/env bash
# The game in a real window: Korvane under Xvfb with SDL's X11 driver, keys sent
# with xdotool, the window dumped with xwd and checked to show the game's frame
# (the main menu), then Exit chosen from the menu: the game ends with status 0
# and its saved state written. Exit status 77 (skipped) when a tool is missing.
set -u
game=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/window_session.sh"
cp -r "$data" "$work/data"
rm -f "$work/data/korvane"

# Starts the game; its window id in $window once it shows. A game that ends before
# showing one is started again (at most three tries in all), so that a display
# that drops a first client under load does not count against the game.
start_game() {
  # Leaks inside the system libraries (X11, SDL) are not ours to report.
  ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" --data "$work/data" --scale 2 >"$work/game.log" 2>&1 &
  gpid=$!
  wait_for_window
}
for try in 1 2 3; do
  start_game && break
  echo "try $try: no window"
  cat "$work/game.log"
  if ! kill -0 "$xpid" 2>/dev/null; then
    echo "skipped: the X server ended while the game started"
    cat "$work/xvfb.log"
    exit 77
  fi
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  wait "$gpid" 2>/dev/null
  gpid=
  sleep 1
done
[ -n "$window" ] || { echo "FAIL: no window"; echo "Xvfb's log:"; cat "$work/xvfb.log"; exit 1; }

# The splash holds three seconds (keys sent earlier would be taken by the
# briefing's key delay); then the main menu must show.
sleep 4.5
shown=
for _ in $(seq 20); do
  # The window is looked up again each time: the one first found may have been
  # replaced by the renderer since.
  found=$(xdotool search --name '^Korvane$' 2>/dev/null | tail -n 1)
  [ -n "$found" ] && window=$found
  if xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
    python3 "$here/xwd_check.py" "$work/shot.xwd" "$work/shot.png" >"$work/check.log"; then
    shown=1
    break
  fi
  sleep 0.5
done
[ -f "$work/check.log" ] && cat "$work/check.log"
if [ -z "$shown" ]; then
  echo "FAIL: the window does not show the game"
  kill -0 "$gpid" 2>/dev/null && echo "(the game still runs)" || echo "(the game has ended)"
  kill -0 "$xpid" 2>/dev/null || echo "(the X server has ended)"
  cat "$work/game.log"
  exit 1
fi
grep -q '^480x640,' "$work/check.log" || { echo "FAIL: the window is not the game's 240x320 at scale 2"; exit 1; }

# Up wraps to Exit; Return chooses it.
xdotool key --window "$window" Up
sleep 0.3
xdotool key --window "$window" Return
wait_for_game_end
[ "$status" = 0 ] || { echo "FAIL: the game did not end with status 0 (${status:-still running})"; cat "$work/game.log"; exit 1; }
[ "$(stat -c %s "$work/data/korvane" 2>/dev/null)" = 24 ] || { echo "FAIL: no saved state"; exit 1; }
echo "1 passed, 0 failed"
