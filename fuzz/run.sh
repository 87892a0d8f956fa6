#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset "fuzz", build/fuzz) and runs each one for a
# bounded time on a copy of its seed corpus (fuzz/corpus/NAME), all at once, so the
# checked-in corpora never change.
#   fuzz/run.sh [SECONDS] [NAME...]     default 60 seconds each, every target
# NAMEs: load_font draw virtual_display refresh_time command_line proc_perf_data trace_replay.
# A finding leaves its input in build/fuzz/findings/NAME-crash-... and ends with a non-zero
# status; replay it with build/fuzz/bin/NAME_fuzz FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(load_font draw virtual_display refresh_time command_line proc_perf_data trace_replay)
fi

# The longest input worth trying: a font file, a stream of port writes, a few /proc files.
max_len() {
  case "$1" in
    load_font) echo 4096 ;;
    virtual_display) echo 16384 ;;
    proc_perf_data) echo 8192 ;;
    trace_replay) echo 16384 ;;
    *) echo 1024 ;;
  esac
}

cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target "${targets[@]/%/_fuzz}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/findings

pids=()
for name in "${targets[@]}"; do
  cp -r "fuzz/corpus/$name" "$work/$name"
  build/fuzz/bin/"${name}_fuzz" "$work/$name" \
    -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/findings/$name-" -print_final_stats=1 \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$')
    echo "fuzz: $name: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    status=1
    echo "fuzz: $name: FOUND A FAULT" >&2
    cat "$work/$name.log" >&2
  fi
done
exit "$status"
