# Sourced by the window tests: makes the scratch folder $work (removed at exit,
# with the X server and the game $gpid ended), starts Xvfb on a free display,
# exports DISPLAY and waits until a client can get in, and defines
# wait_for_game_end and wait_for_window. Exits 77 (skipped) when no usable
# display can be had.
work=$(mktemp -d)
xpid=
gpid=
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

#
# Xvfb picks a free display itself and writes its number on fd 3 only once it
# is ready for clients; a socket file alone can appear before the server has
# finished starting (or just before it gives up). Then one client must get in.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
n=
for _ in $(seq 300); do
  n=$(head -n 1 "$work/display" 2>/dev/null)
  [ -n "$n" ] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
export DISPLAY=":$n" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share"
ready=
if [ -n "$n" ]; then
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && { ready=1; break; }
    sleep 0.1
  done
fi
if [ -z "$ready" ]; then
  # No X server can run here: that is the machine, not the game.
  echo "skipped: Xvfb did not start a usable display"
  cat "$work/xvfb.log"
  exit 77
fi

# Waits up to ten seconds for the game $gpid to end: its exit status in $status
# (empty when it is still running) and $gpid cleared once it has ended.
wait_for_game_end() {
  status=
  for _ in $(seq 100); do
    if ! kill -0 "$gpid" 2>/dev/null; then
      wait "$gpid"
      status=$?
      gpid=
      break
    fi
    sleep 0.1
  done
}

# Waits up to a minute (a sanitizer build starts slowly) for the game $gpid to
# show its window: its id in $window. Fails when the game ends first or no
# window shows. The renderer may replace the first window the game makes (SDL
# makes a new one for OpenGL), so an id counts once it still names the window a
# moment later; on a slow machine the first one could otherwise be caught.
wait_for_window() {
  window=
  for _ in $(seq 600); do
    window=$(xdotool search --name '^Korvane$' 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
      sleep 0.3
      [ "$(xdotool search --name '^Korvane$' 2>/dev/null | head -n 1)" = "$window" ] &&
        xwininfo -id "$window" >/dev/null 2>&1 && return 0
      continue
    fi
    kill -0 "$gpid" 2>/dev/null || break
    sleep 0.1
  done
  window=
  return 1
}
