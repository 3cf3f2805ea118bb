#!/usr/bin/env bash
# One kept regression session replayed headless:
#
#   check_replay.sh GAME DATA SESSION
#
# SESSION is the path of a session without its ending: SESSION.replay is played
# (--check against SESSION.hashes stops at the first frame that differs), every
# frame's hash must equal SESSION.hashes, no frame more and none fewer, and the
# final saved state must equal SESSION.save byte for byte.
set -u
game=$1
data=$2
session=$3
name=$(basename "$session")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for part in replay hashes save; do
  [ -f "$session.$part" ] || { echo "FAIL: $name.$part is missing"; exit 1; }
done
"$game" --headless --data "$data" --replay "$session.replay" --check "$session.hashes" \
  --frame-hashes "$work/hashes" --save-out "$work/save" >"$work/log" 2>&1
status=$?
cat "$work/log"
[ "$status" = 0 ] || { echo "FAIL: $name: the replay ended with status $status"; exit 1; }
if ! cmp -s "$work/hashes" "$session.hashes"; then
  echo "FAIL: $name: $(wc -l <"$work/hashes") frames played, $(wc -l <"$session.hashes") expected"
  diff "$session.hashes" "$work/hashes" | head -n 5
  exit 1
fi
if ! cmp -s "$work/save" "$session.save"; then
  echo "FAIL: $name: the final saved state differs"
  echo "expected: $(od -An -tu2 -w24 "$session.save")"
  echo "played:   $(od -An -tu2 -w24 "$work/save" 2>/dev/null)"
  exit 1
fi
echo "$name: $(wc -l <"$work/hashes") frames and the saved state as recorded"
