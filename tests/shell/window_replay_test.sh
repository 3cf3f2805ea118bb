#!/usr/bin/env bash
# A session recorded in a real window plays back the same: Korvane under Xvfb
# with --record and --frame-hashes, driven with xdotool keys and a stylus tap
# through the menus into a mission and ended by SIGTERM (the window's close);
# then the replay headless and in the window, each with --check against the
# window's hashes, must give the same frames and the same final saved state.
# Exit status 77 (skipped) when a tool is missing.
set -u
game=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/window_session.sh"
cp -r "$data" "$work/data"
rm -f "$work/data/korvane"
export ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# Starts the game in a window with the arguments given; its window id in $window.
start_game() {
  "$game" --data "$work/data" --scale 2 "$@" >"$work/game.log" 2>&1 &
  gpid=$!
  wait_for_window
}

start_game --record "$work/window.replay" --frame-hashes "$work/window.hashes" --save-out "$work/window.save" ||
  { echo "FAIL: no window"; cat "$work/game.log"; exit 1; }
# Past the splash; New Game, Allied, the briefing left; then drive, turn, fire and tap.
sleep 4.5
window=$(xdotool search --name '^Korvane$' 2>/dev/null | tail -n 1)
xdotool key --window "$window" n
sleep 0.6
xdotool key --window "$window" a
sleep 2
xdotool key --window "$window" Return
sleep 1.5
xdotool keydown --window "$window" Up
sleep 1
xdotool keyup --window "$window" Up
xdotool keydown --window "$window" Left
sleep 0.7
xdotool keyup --window "$window" Left
xdotool key --window "$window" Return
sleep 1
xdotool mousemove --window "$window" 100 100 click 1
sleep 1
kill -TERM "$gpid"
wait_for_game_end
[ "$status" = 0 ] || { echo "FAIL: the recorded window ended with ${status:-no end}"; cat "$work/game.log"; exit 1; }
frames=$(wc -l <"$work/window.hashes")
echo "recorded $frames frames in $(wc -c <"$work/window.replay") bytes"
[ "$frames" -gt 100 ] || { echo "FAIL: only $frames frames recorded"; exit 1; }

"$game" --headless --data "$work/data" --replay "$work/window.replay" --check "$work/window.hashes" \
  --frame-hashes "$work/headless.hashes" --save-out "$work/headless.save" ||
  { echo "FAIL: the headless replay differs"; exit 1; }
cmp "$work/window.hashes" "$work/headless.hashes" || { echo "FAIL: other frames headless"; exit 1; }
cmp "$work/window.save" "$work/headless.save" || { echo "FAIL: another saved state headless"; exit 1; }

start_game --replay "$work/window.replay" --check "$work/window.hashes" --frame-hashes "$work/replayed.hashes" \
  --save-out "$work/replayed.save" || { echo "FAIL: no window for the replay"; cat "$work/game.log"; exit 1; }
# At the recorded pace: about as long as the session took.
for _ in $(seq 60); do
  kill -0 "$gpid" 2>/dev/null || break
  sleep 0.5
done
wait_for_game_end
[ "$status" = 0 ] || { echo "FAIL: the window replay ended with ${status:-no end}"; cat "$work/game.log"; exit 1; }
cmp "$work/window.hashes" "$work/replayed.hashes" || { echo "FAIL: other frames in the window replay"; exit 1; }
cmp "$work/window.save" "$work/replayed.save" || { echo "FAIL: another saved state in the window replay"; exit 1; }
echo "the window's session replays headless and in the window to the same $frames frames and saved state"
