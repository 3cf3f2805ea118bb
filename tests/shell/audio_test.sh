#!/usr/bin/env bash
# The sound of a scripted mission: the demo played headless with --audio-out must
# give a WAV that Debian's sox reads as 8000 Hz mono 16-bit, covering the whole
# run (the script's 20 s, silences included), and it must not be silent once the
# mission's sounds play. Exit status 77 (skipped) without sox.
set -u
game=$1
data=$2
script=$3
command -v sox >/dev/null || { echo "skipped: sox is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$data" "$work/data"
rm -f "$work/data/korvane"
"$game" --headless --data "$work/data" --script "$script" --audio-out "$work/out.wav" >"$work/game.log" 2>&1 ||
  { echo "FAIL: the headless run failed"; cat "$work/game.log"; exit 1; }
info=$(sox --i "$work/out.wav") || { echo "FAIL: sox cannot read the file"; exit 1; }
echo "$info"
echo "$info" | grep -q 'Sample Rate *: 8000' || { echo "FAIL: not 8000 Hz"; exit 1; }
echo "$info" | grep -q 'Channels *: 1' || { echo "FAIL: not mono"; exit 1; }
echo "$info" | grep -q 'Precision *: 16-bit' || { echo "FAIL: not 16-bit"; exit 1; }
seconds=$(sox --i -D "$work/out.wav")
awk -v s="$seconds" 'BEGIN { exit !(s >= 20 && s < 21) }' || { echo "FAIL: $seconds s, not the run's 20 s"; exit 1; }
# From the battle on (the demo's mission starts after about 6 s) sounds play.
peak=$(sox "$work/out.wav" -n trim 6 stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "peak amplitude after 6 s: $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || { echo "FAIL: silent where sounds were played"; exit 1; }
echo "1 passed, 0 failed"
