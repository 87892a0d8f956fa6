#!/bin/sh
# One X server for the tests that open windows, menus and message boxes.
#   xvfb.sh start DIR        starts Xvfb on a display it picks itself (so parallel builds never
#                            collide) and keeps the display's number and the process in DIR
#   xvfb.sh run DIR CMD...   runs CMD on that display (without one when none was started)
#   xvfb.sh stop DIR         ends it
set -eu
action=$1
state=$2
shift 2
case $action in
start)
  mkdir -p "$state"
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" \
    >"$state/log" 2>&1 </dev/null &
  echo $! >"$state/pid"
  for _ in $(seq 100); do
    if [ -s "$state/display" ]; then exit 0; fi
    sleep 0.1
  done
  echo "xvfb.sh: Xvfb did not start" >&2
  cat "$state/log" >&2
  exit 1
  ;;
run)
  if [ -s "$state/display" ]; then
    DISPLAY=:$(cat "$state/display")
    export DISPLAY
  fi
  exec "$@"
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/pid" "$state/display"
  ;;
*)
  echo "xvfb.sh: start, run or stop" >&2
  exit 2
  ;;
esac
