#!/usr/bin/env bash
# ./run without a display (through scripts/play, which ./run calls after the
# build): the demo plays on a copy of the data folder and leaves the player's
# saved campaign alone; --help and other arguments reach the game.
set -u
game=$1
data=$2
play=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A build folder of its own: the game, and a data folder holding a saved campaign.
mkdir "$work/build"
ln -s "$game" "$work/build/korvane"
cp -r "$data" "$work/build/data"
printf '\003\000\005\000\000\000\000\000\000\000\000\000\050\000\024\000\024\000\000\000\000\000\000\000' \
  >"$work/build/data/korvane"
(cd "$work/build/data" && find . -type f | sort | xargs md5sum) >"$work/before.md5"
noDisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

"${noDisplay[@]}" "$play" "$work/build" >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "the demo failed"; }
ls "$work/build/demo-frames/"*.png >/dev/null 2>&1 || fail "the demo wrote no frames"
[ -s "$work/build/demo.wav" ] || fail "the demo wrote no sound"
(cd "$work/build/data" && find . -type f | sort | xargs md5sum) >"$work/after.md5"
cmp -s "$work/before.md5" "$work/after.md5" || fail "the demo changed the data folder"

"${noDisplay[@]}" "$play" "$work/build" --help >"$work/help.log" 2>&1 || fail "--help failed"
grep -q '^usage: korvane' "$work/help.log" || fail "--help did not reach the game"

"${noDisplay[@]}" "$play" "$work/build" --headless --data "$work/build/data" --frames 3 --mute ||
  fail "a headless run failed"

"${noDisplay[@]}" "$play" "$work/build" --device smartphone >"$work/window.log" 2>&1
status=$?
[ $status -eq 2 ] || fail "window options without a display: status $status, not 2"
grep -q '^korvane: no display to open a window on' "$work/window.log" || fail "no word about the display"
echo "1 passed, 0 failed"
