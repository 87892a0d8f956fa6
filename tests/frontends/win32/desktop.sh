#!/bin/sh
# A desktop for the tests that open windows, menus and message boxes: an X server and a Wine
# server of their own (the prefix is WINEPREFIX, made on first use).
#   desktop.sh start DIR        starts Xvfb on a display it picks itself (so parallel builds
#                               never collide), keeping its number and process in DIR, then
#                               Wine's server, whose desktop takes that display
#   desktop.sh run DIR CMD...   runs CMD on that display (without one when none is started)
#   desktop.sh stop DIR         stops Wine's server, then the X server
# Wine draws the windows' frames itself (no window manager runs), and every process started
# here writes to DIR's logs: one holding on to the caller's output would keep CTest waiting.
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
    >"$state/xvfb.log" 2>&1 </dev/null &
  echo $! >"$state/pid"
  for _ in $(seq 100); do
    if [ -s "$state/display" ]; then break; fi
    sleep 0.1
  done
  if [ ! -s "$state/display" ]; then
    echo "desktop.sh: Xvfb did not start" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  {
    # A server left from the build's test listing would keep a desktop without the display.
    wineserver -k || true
    if [ ! -f "${WINEPREFIX:?}/system.reg" ]; then
      env -u DISPLAY wine wineboot --init && wineserver --wait
    fi
    wineserver -p
    DISPLAY=:$(cat "$state/display") \
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    # A program that crashes here ends with its backtrace in the log rather than waiting in
    # Wine's crash dialog for a click that never comes.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  } >"$state/wine.log" 2>&1 </dev/null || {
    echo "desktop.sh: Wine did not start" >&2
    cat "$state/wine.log" >&2
    exit 1
  }
  ;;
run)
  if [ -s "$state/display" ]; then
    DISPLAY=:$(cat "$state/display")
    export DISPLAY
  fi
  exec "$@"
  ;;
stop)
  wineserver -k >/dev/null 2>&1 </dev/null || true
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/pid" "$state/display"
  ;;
*)
  echo "desktop.sh: start, run or stop" >&2
  exit 2
  ;;
esac
