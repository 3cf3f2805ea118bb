#!/usr/bin/env bash
# The start-up check of the data folder, through the executable: a folder with a
# file missing, a FIFO, a folder or a device in a data file's place ends the game
# at once with status 2 and one line per file on stderr, before anything starts;
# a saved state that is a FIFO neither blocks the game nor stops it (it plays
# without saving, and says so).
set -u
game=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
fresh() {
  rm -rf "$work/data"
  cp -r "$data" "$work/data"
  rm -f "$work/data/korvane"
}
# expect STATUS [PATTERN]: runs the game headless on $work/data; its status must be
# STATUS and its stderr must match PATTERN (a grep -E expression, whole lines), or
# be empty without one.
expect() {
  local want=$1 pattern=${2:-} status
  timeout 20 "$game" --headless --data "$work/data" --frames 30 >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL ($case): status $status, not $want"; cat "$work/err"; failures=$((failures + 1)); return
  fi
  if { [ -n "$pattern" ] && ! grep -Eqx -- "$pattern" "$work/err"; } || { [ -z "$pattern" ] && [ -s "$work/err" ]; }; then
    echo "FAIL ($case): stderr does not say '$pattern'"; cat "$work/err"; failures=$((failures + 1)); return
  fi
  passed=$((passed + 1))
}

case="no model package"
fresh; rm "$work/data/p3d.bin"
expect 2 "korvane: data file $work/data/p3d.bin: no such file"

case="the drawing is a FIFO"
fresh; rm "$work/data/layout"; mkfifo "$work/data/layout"
expect 2 "korvane: data file $work/data/layout: not a regular file"

case="the models are endless random bytes"
fresh; rm "$work/data/p3d.bin"; ln -s /dev/urandom "$work/data/p3d.bin"
expect 2 "korvane: data file $work/data/p3d.bin: not a regular file"

case="a font is a folder, a wave is gone"
fresh; rm "$work/data/f10.bin" "$work/data/stinger5.wav"; mkdir "$work/data/f10.bin"
expect 2 "korvane: data file $work/data/(f10.bin: a folder, not a file|stinger5.wav: no such file)"
[ "$(wc -l <"$work/err")" = 2 ] || { echo "FAIL ($case): not one line per file"; failures=$((failures + 1)); }

case="no game data"
fresh; rm "$work/data/app0.bin"
expect 2 "korvane: no game data in $work/data \(build it, or point --data at it\)"

case="the saved state is a FIFO"
fresh; mkfifo "$work/data/korvane"
expect 0 "korvane: saved state $work/data/korvane: not a regular file; playing without saving"

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
