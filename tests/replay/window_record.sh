#!/usr/bin/env bash
# A session recorded in the real window and replayed headless:
#
#   window_record.sh GAME DATA [KEEP]
#
# Starts Xvfb, the game in a window on a fresh copy of DATA with --record,
# --frame-hashes and --save-out, and sends it the keys of sources/window.xdotool
# with xdotool at their steady pace; the last of them chooses Exit. Then the
# recording is replayed headless, and its frame hashes and final saved state
# must be those the window wrote. With KEEP (a path without its ending) the
# recording is kept as KEEP.replay, KEEP.hashes and KEEP.save. Exit status 77
# (skipped) when a tool is missing or no X server can run here.
set -u
game=$1
data=$2
keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../shell/window_session.sh"

# Starts a fresh copy of the data folder.
fresh_data() {
  rm -rf "$work/data"
  cp -r "$data" "$work/data"
  rm -f "$work/data/korvane"
}

# Plays one recorded window session: starts the game, sends it the keys at
# their pace and waits for it to end. Status 0 when it ended with status 0
# after Exit; 1 when no window showed; 2 when it still ran after the keys (they
# met other screens than meant) and then ended on SIGTERM with status 0; 3 when
# it did not even end on SIGTERM (a hang); 4 when it ended with another status.
record_session() {
  fresh_data
  # Leaks inside the system libraries (X11, SDL) are not ours to report.
  ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" --data "$work/data" --scale 2 \
    --record "$work/window.replay" --frame-hashes "$work/window.hashes" --save-out "$work/window.save" \
    >"$work/game.log" 2>&1 &
  gpid=$!
  wait_for_window || return 1
  while read -r pause command key; do
    case $pause in '' | '#'*) continue ;; esac
    sleep "$pause"
    # The window is looked up again each time: the renderer may have replaced it.
    found=$(xdotool search --name '^Korvane$' 2>/dev/null | tail -n 1)
    [ -n "$found" ] && window=$found
    xdotool "$command" --window "$window" "$key"
  done <"$here/sources/window.xdotool"
  wait_for_game_end
  [ "$status" = 0 ] && return 0
  [ -n "$status" ] && return 4
  echo "the game still runs after the keys, $(wc -l <"$work/window.hashes" 2>/dev/null || echo no) frames in; SIGTERM"
  kill -TERM "$gpid" 2>/dev/null
  wait_for_game_end
  [ "$status" = 0 ] && return 2
  [ -n "$status" ] && return 4
  return 3
}

# The keys go at a fixed pace, so on a loaded machine one can reach a screen
# before or after the one it was meant for, and the session then ends elsewhere
# than at Exit; a display under load can also drop a first client. Either way
# the session is played again, three tries in all. A session whose keys went
# astray every time is still a recording of the window (ended by SIGTERM, the
# window's close, as a player may end it): the last one is checked as it is.
# A game that hangs, or ends with a status other than 0, fails at once.
for try in 1 2 3; do
  record_session
  outcome=$?
  case $outcome in
  0) break ;;
  1) echo "try $try: no window" ;;
  2) echo "try $try: the keys went astray; the session ended on SIGTERM" ;;
  3)
    echo "FAIL: the window hangs: it ended neither after Exit nor on SIGTERM"
    cat "$work/game.log"
    exit 1
    ;;
  *)
    echo "FAIL: the window ended with status $status"
    cat "$work/game.log"
    exit 1
    ;;
  esac
  cat "$work/game.log"
  if [ -n "$gpid" ]; then
    kill "$gpid" 2>/dev/null
    wait "$gpid" 2>/dev/null
    gpid=
  fi
done
if [ "$outcome" = 1 ]; then
  echo "FAIL: no window"
  cat "$work/xvfb.log"
  exit 1
fi
if [ "$outcome" = 2 ]; then
  # A recording to keep must be the session the keys describe.
  [ -n "$keep" ] && { echo "FAIL: nothing kept: the keys went astray in three tries"; exit 1; }
  echo "the keys went astray in three tries; the last session, ended on SIGTERM, is checked"
fi
for part in replay hashes save; do
  [ -s "$work/window.$part" ] || { echo "FAIL: the window wrote no window.$part"; cat "$work/game.log"; exit 1; }
done
echo "the window played $(wc -l <"$work/window.hashes") frames"

"$game" --headless --data "$data" --replay "$work/window.replay" --check "$work/window.hashes" \
  --frame-hashes "$work/replayed.hashes" --save-out "$work/replayed.save" >"$work/replay.log" 2>&1
replayed=$?
cat "$work/replay.log"
[ "$replayed" = 0 ] || { echo "FAIL: the headless replay ended with status $replayed"; exit 1; }
cmp -s "$work/window.hashes" "$work/replayed.hashes" ||
  { echo "FAIL: the headless replay played $(wc -l <"$work/replayed.hashes") frames, the window $(wc -l <"$work/window.hashes")"; exit 1; }
# Says which saved states differ, entry by entry.
show_saves() {
  for file in "$@"; do echo "  $(od -An -tu2 -w24 "$file" 2>/dev/null)  ${file##*/}"; done
}
if ! cmp -s "$work/window.save" "$work/replayed.save"; then
  echo "FAIL: the headless replay ends with another saved state than the window"
  show_saves "$work/window.save" "$work/replayed.save"
  exit 1
fi
# The window's own save in its data folder is the state --save-out wrote.
if ! cmp -s "$work/window.save" "$work/data/korvane"; then
  echo "FAIL: the window's --save-out differs from the state it saved"
  show_saves "$work/window.save" "$work/data/korvane"
  exit 1
fi
echo "the headless replay gives the window's frames and saved state"
if [ -n "$keep" ]; then
  for part in replay hashes save; do cp "$work/window.$part" "$keep.$part"; done
  echo "kept $keep.replay, $keep.hashes and $keep.save"
fi
