#!/usr/bin/env bash
# The window game started on a broken data folder: besides the line on stderr,
# the problem shows in a message box (a player who starts the game from a menu
# never sees stderr); closing it ends the game with status 2, and no game window
# ever opened. Exit status 77 (skipped) when a tool is missing.
set -u
game=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# SDL's X11 message box draws with the server's core fonts.
[ -d /usr/share/fonts/X11/misc ] || { echo "skipped: no X core fonts (xfonts-base)"; exit 77; }
. "$here/window_session.sh"
cp -r "$data" "$work/data"
rm -f "$work/data/korvane" "$work/data/help.txt"

ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" --data "$work/data" >"$work/game.log" 2>&1 &
gpid=$!
box=
for _ in $(seq 300); do
  # The box's title is UTF-8 text, which xdotool's name search passes over.
  box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Korvane\":" { print $1; exit }')
  [ -n "$box" ] && break
  kill -0 "$gpid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$box" ] || { echo "FAIL: no message box"; cat "$work/game.log"; exit 1; }
# The box holds the game until it is closed.
sleep 0.5
kill -0 "$gpid" 2>/dev/null || { echo "FAIL: the game ended with the box still up"; exit 1; }
xdotool key --window "$box" Return 2>/dev/null
wait_for_game_end
[ "$status" = 2 ] || { echo "FAIL: the game did not end with status 2 (${status:-still running})"; cat "$work/game.log"; exit 1; }
grep -qx "korvane: data file $work/data/help.txt: no such file" "$work/game.log" ||
  { echo "FAIL: stderr does not name the file"; cat "$work/game.log"; exit 1; }
echo "1 passed, 0 failed"
