#!/usr/bin/env bash
# The desktop program as a user meets it: on an X server of its own (Xvfb) with a tray host
# (trayer), driven by real mouse clicks (xdotool). Right click on the tray icon opens the menu
# (on the release; a second right click only closes it), Preferences opens from it and closes
# with OK, a double click opens About and Ok closes it,
# Exit from the menu ends the program with status 0. Each step is photographed:
#   OUTDIR/virtual-display.png  tray-menu.png  preferences.png  about.png
#   scripts/with-tray-desktop screenshots.sh LUMEROTH OUTDIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  [ -f "$work/lumeroth.log" ] && sed 's/^/  lumeroth: /' "$work/lumeroth.log" >&2
  exit 1
}

# Polls "$@" every 0.1 s for up to 20 s.
wait_for() {
  for _ in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run me under scripts/with-tray-desktop"
panel=$(xdotool search --name '^panel$' | head -n1)
[ -n "$panel" ] || fail "no tray host (trayer's panel)"

mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR="$work/run" "$program" --port virtual >"$work/lumeroth.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The icon: the program's window docked inside the panel.
tray_icon() {
  xwininfo -tree -id "$panel" | awk '/"lumeroth"/ { print $1; exit }' | grep -q . || return 1
}
wait_for tray_icon || fail "no icon in the tray"
icon=$(xwininfo -tree -id "$panel" | awk '/"lumeroth"/ { print $1; exit }')
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$((X + WIDTH / 2))
icon_y=$((Y + HEIGHT / 2))

window() { xdotool search --onlyvisible --name "$1" | head -n1 | grep .; }
gone() { ! xdotool search --onlyvisible --name "$1" | grep -q .; }
visible() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# The virtual display once a few frames have drawn the graph.
wait_for window '^Lumeroth virtual display$' || fail "no virtual display window"
sleep 3
import -window "$(window '^Lumeroth virtual display$')" "$out/virtual-display.png"

# Right click: the menu opens where the mouse is, once the button is released (never on the
# press); photographed with the tray under it.
open_menu() {
  before=$(visible)
  menu_appeared() { comm -13 <(echo "$before") <(visible) | grep -q .; }
  xdotool mousemove "$icon_x" "$icon_y" mousedown 3
  sleep 0.7
  if menu_appeared; then
    xdotool mouseup 3
    fail "the tray menu opened on the button's press"
  fi
  xdotool mouseup 3
  wait_for menu_appeared || fail "the tray menu did not open"
  menu=$(comm -13 <(echo "$before") <(visible) | head -n1)
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  menu_x=$X menu_y=$Y menu_w=$WIDTH menu_h=$HEIGHT
}
open_menu
left=$((menu_x - 16))
import -window root -crop "$((1024 - left))x$((menu_y + menu_h + 16))+${left}+0" +repage \
  "$out/tray-menu.png"

# A second right click on the icon while the menu is open only closes it (a tip may show:
# a window too low to be the menu).
menu_shown() {
  for w in $(comm -13 <(echo "$before") <(visible)); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$HEIGHT" -gt 60 ] && return 0
  done
  return 1
}
menu_shown || fail "the open menu is not a popup menu"
xdotool mousemove "$icon_x" "$icon_y" click 3
sleep 1
! menu_shown || fail "a second right click on the icon opened the menu again"
open_menu

# Preferences, the first item; OK closes it.
xdotool mousemove "$((menu_x + menu_w / 2))" "$((menu_y + 12))" click 1
wait_for window '^Preferences$' || fail "Preferences did not open"
sleep 0.5
preferences=$(window '^Preferences$')
import -window "$preferences" "$out/preferences.png"
eval "$(xdotool getwindowgeometry --shell "$preferences")"
# OK sits at 1080, 3720 twips (1215 x 375): at 96 dpi its centre is 112, 260.
xdotool mousemove "$((X + 112))" "$((Y + 260))" click 1
wait_for gone '^Preferences$' || fail "OK did not close Preferences"

# A double click on the icon: About; Ok closes it.
xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 80 1
wait_for window '^About Lumeroth$' || fail "About did not open"
sleep 0.5
about=$(window '^About Lumeroth$')
import -window "$about" "$out/about.png"
eval "$(xdotool getwindowgeometry --shell "$about")"
# Ok sits at 1920, 1680 twips (1215 x 375): at 96 dpi its centre is 169, 125.
xdotool mousemove "$((X + 169))" "$((Y + 125))" click 1
wait_for gone '^About Lumeroth$' || fail "Ok did not close About"

# Exit, the last item, ends the program.
open_menu
xdotool mousemove "$((menu_x + menu_w / 2))" "$((menu_y + menu_h - 12))" click 1
exited() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for exited || fail "Exit did not end the program"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "screenshots: menu, Preferences, About and Exit by real clicks; pictures in $out"
