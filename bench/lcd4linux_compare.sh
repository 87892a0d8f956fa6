#!/usr/bin/env bash
# The headless monitor beside lcd4linux's Image driver (128x64, a 1 s update, the layout in
# lcd4linux_image.conf), both running over the same minute: each one's CPU time is the
# scheduler's (the sum of /proc/PID/task/*/schedstat, every thread) from a few seconds after
# its start to the end of the minute. Rounds alternate which of the two starts first.
# lcd4linux is only the yardstick of this measurement, no part of the build: install it with
# `apt-get install lcd4linux`.
#   bench/lcd4linux_compare.sh [SECONDS] [ROUNDS] [PROGRAM]
#   default 60 s, 3 rounds, build/release/bin/lumeroth-console
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
rounds="${2:-3}"
program="${3:-build/release/bin/lumeroth-console}"
settle=5

command -v lcd4linux >/dev/null || { echo "lcd4linux is not installed (apt-get install lcd4linux)" >&2; exit 2; }
[ -x "$program" ] || { echo "$program is not built (cmake --workflow --preset release)" >&2; exit 2; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# lcd4linux reads only a configuration that is its owner's alone.
install -m 600 bench/lcd4linux_image.conf "$work/lcd4linux.conf"
# A lock folder of its own, so that another monitor on this machine does not stop this one.
mkdir -m 700 "$work/runtime"

# Nanoseconds on a CPU, all threads of process $1.
cpu_ns() {
  local total=0 ns _
  for file in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$file" || continue
    total=$((total + ns))
  done
  echo "$total"
}

start_lumeroth() {
  XDG_RUNTIME_DIR="$work/runtime" "$program" --port virtual </dev/null >/dev/null 2>"$work/lumeroth.err" &
  lumeroth=$!
  pids+=("$lumeroth")
}
start_lcd4linux() {
  lcd4linux -F -q -f "$work/lcd4linux.conf" -p "$work/lcd4linux.pid" -o "$work/lcd4linux.png" \
    </dev/null >/dev/null 2>"$work/lcd4linux.err" &
  lcd4linux=$!
  pids+=("$lcd4linux")
}

printf '%-6s %14s %14s %8s\n' round "lumeroth ms" "lcd4linux ms" ratio
sum_ratio=0
for round in $(seq "$rounds"); do
  pids=()
  if [ $((round % 2)) -eq 1 ]; then
    start_lumeroth
    start_lcd4linux
  else
    start_lcd4linux
    start_lumeroth
  fi
  sleep "$settle"
  for pid in "$lumeroth" "$lcd4linux"; do
    kill -0 "$pid" 2>/dev/null || { echo "a program ended early:" >&2; cat "$work"/*.err >&2; exit 1; }
  done
  ours_start=$(cpu_ns "$lumeroth")
  theirs_start=$(cpu_ns "$lcd4linux")
  sleep "$seconds"
  ours=$(( $(cpu_ns "$lumeroth") - ours_start ))
  theirs=$(( $(cpu_ns "$lcd4linux") - theirs_start ))
  kill "$lumeroth" "$lcd4linux"
  wait "$lumeroth" "$lcd4linux" 2>/dev/null || true
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
  sum_ratio=$(awk -v s="$sum_ratio" -v r="$ratio" 'BEGIN { print s + r }')
  printf '%-6s %14.1f %14.1f %8s\n' "$round" "$(awk -v n="$ours" 'BEGIN { print n / 1e6 }')" \
    "$(awk -v n="$theirs" 'BEGIN { print n / 1e6 }')" "$ratio"
done
awk -v s="$sum_ratio" -v n="$rounds" -v t="$seconds" \
  'BEGIN { printf "over %d rounds of %d s: lumeroth used %.3f of lcd4linux'"'"'s CPU on average\n", n, t, s / n }'
