#!/usr/bin/env bash
# The installed game: `cmake --install` into a temporary DESTDIR, the prefix then
# moved elsewhere, and the demo played headless from an unrelated folder with no
# --data. Frames must come out, and the saved state must land under
# XDG_DATA_HOME, never in the install. Exit status 77 (skipped) without cmake.
set -u
build=$1
script=$2
command -v cmake >/dev/null || { echo "skipped: cmake is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/korvane >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/stage/opt/korvane" "$work/moved"
game=$(find "$work/moved" -type f -name korvane -perm -u+x | head -n 1)
[ -n "$game" ] || fail "no korvane executable in the install"
data=$(dirname "$(find "$work/moved" -name app0.bin | head -n 1)")
[ -f "$data/p3d.bin" ] || fail "no data folder in the install"
for f in "$data"/korvane "$data"/korvane.tmp*; do
  [ -e "$f" ] && fail "the install holds a saved state: $f"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere" || exit 1
XDG_DATA_HOME="$work/xdg" HOME="$work/home" "$game" --headless --script "$script" --dump "$work/frames" \
  --dump-every 50 >"$work/out" 2>"$work/err" || { cat "$work/err"; fail "the installed game did not play"; }
[ -s "$work/err" ] && { cat "$work/err"; fail "the installed game said something on stderr"; }
[ "$(find "$work/frames" -name 'frame*.png' | wc -l)" -gt 0 ] || fail "no frames"
[ "$(stat -c %s "$work/xdg/korvane/korvane" 2>/dev/null)" = 24 ] || fail "no saved state under XDG_DATA_HOME"
[ -e "$data/korvane" ] && fail "the game saved into its installed data folder"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the working folder"
echo "installed, moved, played: $(find "$work/frames" -name 'frame*.png' | wc -l) frames, saved under XDG_DATA_HOME"
