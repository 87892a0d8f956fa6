#!/usr/bin/env bash
# lumeroth-console as people run it: in a real terminal (a tmux pane), with real keys,
# signals, a suspended job, odd font files and a full disk.
#   terminal_test.sh PROGRAM SCENARIO
# SCENARIO: keys (80x24, F-keys and Alt in the refresh box, Ctrl-S, Ctrl-Z/fg, hang-up),
# term, closed, png, second, font, outputs, instance, box (closed while a start-up box is open), slow (ticks slower than the refresh, closed five ways).
set -euo pipefail
program=$(readlink -f "$1")
scenario=$2

work=$(mktemp -d)
socket="lumeroth-test-$$-$scenario"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
leftovers=()  # processes a failed scenario must not leave running
cleanup() {
  for pid in "${leftovers[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Each run has its own instance lock, away from any monitor the user runs.
export XDG_RUNTIME_DIR="$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The program reads font.dat beside itself.
mkdir -p "$work/bin"
cp "$program" "$work/bin/lumeroth-console"
cp "$(dirname "$program")/font.dat" "$work/bin/font.dat"
bin="$work/bin/lumeroth-console"

fail() {
  echo "FAIL ($scenario): $*" >&2
  if tmux_ has-session -t t 2>/dev/null; then tmux_ capture-pane -p -t t >&2 || true; fi
  exit 1
}

# Waits up to $2 seconds for the command in $1 to succeed.
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

screen_has() { tmux_ capture-pane -p -t t | grep -qF -- "$1"; }
lines() { wc -l <"$1" 2>/dev/null || echo 0; }

# What Exit sends last: the switch-off, two commands of four writes each.
reference="$work/reference.txt"
"$bin" --port virtual --ticks 1 --trace "$reference" </dev/null >/dev/null 2>&1
switch_off=$(tail -n 8 "$reference")
[ "$(echo "$switch_off" | sed -n 2p)" = "0x378 0x0020" ] || fail "no switch-off in the Exit run"
ends_switched_off() { [ -s "$1" ] && [ "$(tail -n 8 "$1")" = "$switch_off" ]; }

# Another base address: the same start-up, every write at that port's registers.
"$bin" --port virtual --address 0x278 --ticks 1 --trace "$work/at278.txt" </dev/null >/dev/null 2>&1
[ "$(cut -d' ' -f1 "$work/at278.txt" | sort -u | tr '\n' ' ')" = "0x278 0x27A " ] ||
  fail "--address 0x278 wrote outside that port"
[ "$(head -n 208 "$work/at278.txt")" = "$(head -n 208 "$reference" | sed 's/^0x37/0x27/')" ] ||
  fail "--address 0x278 changed the start-up's writes"

start_in_pane() {  # command...
  tmux_ new-session -d -s t -x 80 -y 24 "$@"
  wait_for "screen_has 'm: tray menu'" 10 || fail "the monitor did not come up"
}

trace="$work/wire.txt"
case "$scenario" in
  keys)
    tmux_ new-session -d -s t -x 80 -y 24 "env PS1='shell> ' bash --norc --noprofile -i"
    wait_for "screen_has 'shell>'" 10 || fail "no shell"
    tmux_ send-keys -t t "$bin --trace $trace" Enter
    wait_for "screen_has 'm: tray menu'" 10 || fail "the monitor did not come up"

    # 80 x 24 shows the whole module: its frame, all 18 rows, with the tray beside it.
    wait_for "screen_has 'module on'" 5 || fail "no module state"
    capture=$(tmux_ capture-pane -p -t t)
    [[ "$(echo "$capture" | sed -n 1p)" == ┌* ]] || fail "no top edge"
    [[ "$(echo "$capture" | sed -n 18p)" == └* ]] || fail "the module does not fit 80x24"
    echo "$capture" | sed -n 1,18p | cut -c1-66 | grep -qv '[│┌└]' && fail "a picture row is cut"
    echo "$capture" | grep -qF "Lumeroth" || fail "no tray tip"

    # Ctrl-S is not flow control: the ticks go on.
    tmux_ send-keys -t t C-s
    before=$(lines "$trace")
    wait_for "[ \$(lines $trace) -gt $before ]" 5 || fail "Ctrl-S stopped the ticks"
    tmux_ send-keys -t t C-q

    # Ctrl-Z, then fg: the keys still work at once.
    tmux_ send-keys -t t C-z
    wait_for "screen_has 'Stopped'" 5 || fail "Ctrl-Z did not stop the job"
    tmux_ send-keys -t t "fg" Enter
    wait_for "screen_has 'm: tray menu'" 5 || fail "fg did not bring the monitor back"
    tmux_ send-keys -t t m
    wait_for "screen_has 'Turn Display Off'" 5 || fail "after fg the keys do nothing"

    # Preferences, focus on the refresh box; function keys, Alt and Ctrl/Shift arrows
    # change nothing, a digit does.
    tmux_ send-keys -t t Enter
    wait_for "screen_has '< Apply >'" 5 || fail "no Preferences"
    tmux_ send-keys -t t Tab Tab Tab Tab
    wait_for "screen_has '[1000_]'" 5 || fail "the refresh box has no focus"
    tmux_ send-keys -t t F1 F2 F5 F12 M-x M-1 C-Left C-Right S-Up S-Down Home End
    sleep 0.5
    screen_has '[1000_]' || fail "a function or modified key changed the refresh box"
    screen_has 'Refresh Time (ms)' || fail "a function or modified key closed the dialog"
    tmux_ send-keys -t t 5
    wait_for "screen_has '[10005_]'" 5 || fail "a digit did not reach the refresh box"
    # The dialog is modeless: the tray keys work while it is open.
    tmux_ send-keys -t t a
    wait_for "screen_has 'Version 1.0.0'" 5 || fail "a did not open About over Preferences"

    # Closing the terminal (tmux kill-session hangs it up): the module is switched off.
    tmux_ kill-session -t t
    wait_for "ends_switched_off $trace" 5 || fail "after a hang-up the trace has no switch-off"
    ;;

  term)
    start_in_pane "exec $bin --trace $trace"
    pid=$(tmux_ display-message -p -t t '#{pane_pid}')
    kill -TERM "$pid"
    wait_for "ends_switched_off $trace" 5 || fail "after TERM the trace has no switch-off"
    ;;

  closed)
    # Hang-ups ignored (nohup), so only the terminal's end tells the program to stop.
    start_in_pane "trap '' HUP; exec $bin --trace $trace"
    tmux_ kill-session -t t
    wait_for "ends_switched_off $trace" 5 || fail "a closed terminal left the module lit"
    ;;

  png)
    # A full disk keeps the old picture. A 1 KB file-size limit stands in: the picture is
    # larger (about 1.7 KB), the messages are not.
    echo "the old picture" >"$work/screen.png"
    set +e
    (ulimit -f 1 && exec "$bin" --port virtual --ticks 1 --png "$work/screen.png" \
      </dev/null 2>"$work/err")
    status=$?
    set -e
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
    [ "$(cat "$work/screen.png")" = "the old picture" ] || fail "the old picture was touched"
    grep -qF "lumeroth-console: cannot write $work/screen.png: File too large" "$work/err" ||
      fail "no clear message: $(cat "$work/err")"
    [ "$(ls -A "$work" | grep -c screen)" -eq 1 ] || fail "a temporary file was left"
    ;;

  second)
    "$bin" --port virtual --ticks 3 --trace "$trace" </dev/null >/dev/null 2>&1 &
    first=$!
    wait_for "[ -s $trace ]" 5 || fail "the first instance wrote no trace"
    set +e
    "$bin" --port virtual --ticks 1 --trace "$trace" </dev/null 2>"$work/err"
    status=$?
    set -e
    [ "$status" -eq 3 ] || fail "the second instance exited $status, not 3"
    grep -qF "A previous instance of this application is already running." "$work/err" ||
      fail "no notice"
    wait "$first"
    ends_switched_off "$trace" || fail "the first instance's trace is not whole"
    [ "$(head -n 1 "$trace")" = "$(head -n 1 "$reference")" ] || fail "the trace lost its start"
    ;;

  font)
    for kind in fifo zero; do
      rm -f "$work/bin/font.dat"
      if [ $kind = fifo ]; then mkfifo "$work/bin/font.dat"; else ln -s /dev/zero "$work/bin/font.dat"; fi
      set +e
      timeout 5 "$bin" --port virtual --ticks 1 </dev/null 2>"$work/err"
      status=$?
      set -e
      [ "$status" -eq 0 ] || fail "$kind font: exit status $status"
      grep -qF "not a regular file" "$work/err" || fail "$kind font: $(cat "$work/err")"
    done
    ;;

  outputs)
    # Every failed output is exit status 1; outputs on one file, or on the font, are refused
    # (status 2) before anything is written.
    run() {  # expected-status command...
      local expected=$1
      shift
      set +e
      "$@" </dev/null >/dev/null 2>"$work/err"
      status=$?
      set -e
      [ "$status" -eq "$expected" ] || fail "$* exited $status, not $expected: $(cat "$work/err")"
    }
    run 1 "$bin" --port virtual --ticks 2 --trace /dev/full
    grep -qF "No space left on device" "$work/err" || fail "no word of the full disk"
    # A size limit anywhere in the trace, even within its last bytes: said, status 1, never a
    # crash, and what was written is kept.
    "$bin" --port virtual --ticks 2 --trace "$work/whole.txt" </dev/null >/dev/null 2>&1
    size=$(stat -c %s "$work/whole.txt")
    for limit in 57660 $((size - 5)); do
      run 1 prlimit --fsize=$limit "$bin" --port virtual --ticks 2 --trace "$work/cut.txt"
      grep -qF "File too large" "$work/err" || fail "limit $limit: $(cat "$work/err")"
    done
    echo "the old picture" >"$work/same"
    run 2 "$bin" --port virtual --ticks 3 --trace "$work/same" --png "$work/./same"
    [ "$(cat "$work/same")" = "the old picture" ] || fail "the clash overwrote a file"
    ln -s "$work/bin/font.dat" "$work/font-link"
    cp "$work/bin/font.dat" "$work/font.copy"
    run 2 "$bin" --port virtual --ticks 1 --trace "$work/font-link"
    cmp -s "$work/bin/font.dat" "$work/font.copy" || fail "the trace wrote over the font"
    ;;

  instance)
    # The single-instance check with no usable runtime folder, and with another user
    # squatting the lock's places. Acting as a second user takes root.
    if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
      echo "skipped: needs root and setpriv to act as another user"
      exit 0
    fi
    as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
    chmod 755 "$work" "$work/bin"
    mkdir -m 1777 "$work/tmp"
    # A runtime folder the user may not write to (root's, mode 0755): both starts must still
    # meet at one lock. The first start runs until it is told to end, and its trace says it
    # holds the lock (a refused start writes none), however long a loaded machine takes.
    mkdir -m 755 "$work/rootruntime"
    # Not through as_nobody: a function run in the background is a subshell of its own, and
    # the TERM below would end that shell and leave the program running.
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
      env XDG_RUNTIME_DIR="$work/rootruntime" TMPDIR="$work/tmp" \
      "$bin" --port virtual --trace "$work/tmp/first.txt" </dev/null >/dev/null 2>&1 &
    first=$!
    leftovers+=("$first")
    wait_for "[ -s $work/tmp/first.txt ]" 30 || fail "the first start did not run"
    set +e
    as_nobody env XDG_RUNTIME_DIR="$work/rootruntime" TMPDIR="$work/tmp" \
      "$bin" --port virtual --ticks 1 </dev/null >/dev/null 2>"$work/err"
    status=$?
    kill -TERM "$first"
    wait "$first"
    set -e
    [ "$status" -eq 3 ] || fail "with an unwritable runtime folder the second start ran ($status)"

    # No runtime folder, and another user holds a lock where ours would go (and made the
    # folder of our name): we still start, and a second start of ours is still refused.
    unset XDG_RUNTIME_DIR
    squat="$work/tmp/lumeroth-$(id -u)"
    as_nobody mkdir -m 777 "$squat"
    as_nobody touch "$work/tmp/lumeroth-$(id -u).lock"
    # Each squatter takes its lock and becomes the sleep that holds it, so ending it at the
    # end lets the lock go, and none keeps the test's output open.
    squatter() {
      exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        sh -c 'exec 9>>"$1" && flock 9 && exec sleep 120' sh "$1"
    }
    squatter "$work/tmp/lumeroth-$(id -u).lock" </dev/null >/dev/null 2>&1 &
    leftovers+=("$!")
    squatter "$squat/lumeroth.lock" </dev/null >/dev/null 2>&1 &
    leftovers+=("$!")
    export HOME="$work/home"
    mkdir -m 700 "$HOME"
    held() { [ -f "$1" ] && ! flock -n "$1" true; }
    wait_for "held $work/tmp/lumeroth-$(id -u).lock && held $squat/lumeroth.lock" 30 ||
      fail "the squatters hold no lock"
    TMPDIR="$work/tmp" "$bin" --port virtual --trace "$work/first.txt" </dev/null >/dev/null \
      2>&1 &
    first=$!
    leftovers+=("$first")
    wait_for "[ -s $work/first.txt ] || ! kill -0 $first 2>/dev/null" 30 ||
      fail "the first start neither ran nor ended"
    [ -s "$work/first.txt" ] || fail "another user's lock made us refuse to start"
    set +e
    TMPDIR="$work/tmp" "$bin" --port virtual --ticks 1 </dev/null >/dev/null 2>"$work/err"
    status=$?
    kill -TERM "$first"
    wait "$first"
    set -e
    [ "$status" -eq 3 ] || fail "with the lock's places squatted a second start ran ($status)"
    ;;

  box)
    # Closed while start-up's "Error" box (no font.dat) is open, by a signal and by the last
    # of --ticks: the box ends, start-up goes no further, and the module is never switched on
    # after the shutdown.
    mv "$work/bin/font.dat" "$work/font.dat.away"
    for closer in term ticks; do
      rm -f "$trace"
      ticks=""
      [ $closer = ticks ] && ticks="--ticks 2"
      tmux_ new-session -d -s t -x 80 -y 24 "exec $bin --port virtual $ticks --trace $trace"
      pid=$(tmux_ display-message -p -t t '#{pane_pid}')
      leftovers+=("$pid")
      if [ $closer = term ]; then
        wait_for "screen_has 'An error has occured'" 5 || fail "$closer: no Error box"
        kill -TERM "$pid"
      fi
      wait_for "! kill -0 $pid 2>/dev/null" 10 || fail "$closer: the program did not end"
      grep -q '^0x378 0x005F$' "$trace" && fail "$closer: the module was switched on after the close"
      tmux_ kill-server 2>/dev/null || true
    done
    mv "$work/font.dat.away" "$work/bin/font.dat"
    ;;

  slow)
    # Ticks slower than the refresh: the trace goes to a pipe read at about 3 MB/s, so a
    # frame's 60 KB of trace holds each tick some 20 ms, and the refresh is set to 1 ms. The
    # program must still close at once, however it is asked to.
    fifo="$work/wire.fifo"
    mkfifo "$fifo"
    for closer in ${CLOSERS:-q ctrl-c term hup closed}; do
      rm -f "$trace"
      python3 -c '
import sys, time
with open(sys.argv[1], "rb") as pipe, open(sys.argv[2], "wb") as out:
    while chunk := pipe.read1(65536):
        out.write(chunk)
        time.sleep(0.02)
' "$fifo" "$trace" &
      reader=$!
      leftovers+=("$reader")
      prefix=""
      [ $closer = closed ] && prefix="trap '' HUP; "
      start_in_pane "${prefix}exec $bin --port virtual --png $work/slow.png --trace $fifo 2>$work/err"
      pid=$(tmux_ display-message -p -t t '#{pane_pid}')
      leftovers+=("$pid")
      # Preferences, refresh box, 1, OK.
      tmux_ send-keys -t t m
      wait_for "screen_has 'Turn Display Off'" 5 || fail "$closer: no menu"
      tmux_ send-keys -t t Enter
      wait_for "screen_has '< Apply >'" 5 || fail "$closer: no Preferences"
      tmux_ send-keys -t t Tab Tab Tab Tab
      wait_for "screen_has '[1000_]'" 5 || fail "$closer: the refresh box has no focus"
      tmux_ send-keys -t t BSpace BSpace BSpace BSpace 1
      wait_for "screen_has '[1_]'" 5 || fail "$closer: the refresh box did not take 1"
      tmux_ send-keys -t t Tab Tab Tab
      wait_for "screen_has ' > < OK >'" 5 || fail "$closer: OK has no focus"
      # From here a program that starves its loop draws nothing more.
      tmux_ send-keys -t t Enter
      sleep 1
      case $closer in
        q) tmux_ send-keys -t t q ;;
        ctrl-c) tmux_ send-keys -t t C-c ;;
        term) kill -TERM "$pid" ;;
        hup) kill -HUP "$pid" ;;
        closed) tmux_ kill-session -t t ;;
      esac
      wait_for "! kill -0 $pid 2>/dev/null" 10 ||
        fail "$closer did not end the program at a 1 ms refresh"
      wait "$reader"
      ends_switched_off "$trace" || fail "$closer: the trace has no switch-off at its end: $(tail -n 3 "$trace"; cat $work/err)"
      tmux_ kill-server 2>/dev/null || true
    done
    ;;

  *)
    fail "no scenario $scenario"
    ;;
esac
echo "ok: $scenario"
