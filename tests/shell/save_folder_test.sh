#!/usr/bin/env bash
# The saved state as a player without the superuser's rights meets it, played
# headless by the korvane executable: a data folder its owner cannot write
# saves under the data home (made private), a data home that cannot be made
# means playing without saving, and a save its owner cannot read (mode 000) is
# never replaced. Under root (as in CI) the game runs as user 65534 through
# setpriv; exit status 77 (skipped) when that cannot be done.
set -u
game=$1
data=$2
as=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: root, and no setpriv to play as another user"; exit 77; }
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as[@]}" true 2>/dev/null || { echo "skipped: root, and cannot play as user 65534"; exit 77; }
fi
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
home=$work/player # everything the player owns
mkdir "$home"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# own FOLDER: hands the folder to the player.
own() { if [ ${#as[@]} -gt 0 ]; then chown -R 65534:65534 "$1"; fi; }
own "$home"

# data_copy FOLDER: a copy of the data folder, without a save, owned by the player.
data_copy() {
  cp -r "$data" "$1"
  rm -f "$1/korvane"
  own "$1"
}

# play NAME FOLDER [VAR=value | -u VAR]...: plays a few seconds on the data folder
# as the player, with that environment; stderr goes to $home/NAME.err. The exit
# status must be 0.
play() {
  local name=$1 folder=$2
  shift 2
  "${as[@]}" env "$@" "$game" --headless --data "$folder" --frames 80 >/dev/null 2>"$home/$name.err" ||
    fail "$name: the run failed: $(cat "$home/$name.err")"
}

# expect_said NAME LINE: the run said LINE and nothing else about the saved state.
expect_said() {
  local said
  said=$(grep 'saved state' "$home/$1.err")
  [ "$said" = "$2" ] || fail "$1: said '$said', not '$2'"
}

# A data folder even its owner cannot write: the save goes to $XDG_DATA_HOME/korvane,
# made with mode 0700, and nothing is added to the data folder.
data_copy "$home/readonly"
chmod 555 "$home/readonly"
listing=$(ls -A "$home/readonly")
play readonly "$home/readonly" XDG_DATA_HOME="$home/xdg"
[ "$(stat -c %s "$home/xdg/korvane/korvane" 2>/dev/null)" = 24 ] || fail "readonly: no 24-byte save in the data home"
[ "$(stat -c %a "$home/xdg/korvane" 2>/dev/null)" = 700 ] || fail "readonly: the data home's folder is not private"
[ "$(ls -A "$home/readonly")" = "$listing" ] || fail "readonly: the data folder changed"
expect_said readonly ""

# Without XDG_DATA_HOME: ~/.local/share/korvane.
play nohome "$home/readonly" -u XDG_DATA_HOME HOME="$home/home"
[ -f "$home/home/.local/share/korvane/korvane" ] || fail "nohome: no save in ~/.local/share/korvane"
expect_said nohome ""

# A data home that cannot be made (a file stands in its path): played without saving.
echo x >"$home/afile"
play nofolder "$home/readonly" XDG_DATA_HOME="$home/afile/share"
expect_said nofolder \
  "korvane: saved state folder $home/afile/share/korvane: a part of the path is not a folder; playing without saving"
[ -f "$home/afile" ] || fail "nofolder: the file in the way was changed"

# A save of mode 000 in a folder the player can write: kept as it is, said once.
data_copy "$home/writable"
printf '\002\000\003\000\000\000\005\000\000\000\000\000\000\000\050\000\024\000\024\000\000\000\000\000' \
  >"$work/save"
cp "$work/save" "$home/writable/korvane"
own "$home/writable"
chmod 000 "$home/writable/korvane"
play unreadable "$home/writable"
expect_said unreadable "korvane: saved state $home/writable/korvane: permission denied; playing without saving"
[ "$(stat -c %a "$home/writable/korvane")" = 0 ] || fail "unreadable: the save's mode changed"
chmod 600 "$home/writable/korvane"
cmp -s "$work/save" "$home/writable/korvane" || fail "unreadable: the save was replaced"
[ -z "$(ls -A "$home/writable" | grep korvane.tmp)" ] || fail "unreadable: a temporary file was left"

if [ $failures -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "4 passed, 0 failed"
