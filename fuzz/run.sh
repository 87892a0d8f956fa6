#!/usr/bin/env bash
# Builds the font-file fuzzer with clang (preset "fuzz", build/fuzz) and runs it for a bounded
# time on a copy of the seed corpus, so the checked-in corpus never changes.
#   fuzz/run.sh [SECONDS] [more libFuzzer options...]      default 60 seconds
# A finding leaves its input in build/fuzz/findings/ and ends with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target load_font_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r fuzz/corpus/load_font "$work/corpus"
mkdir -p build/fuzz/findings

build/fuzz/bin/load_font_fuzz "$work/corpus" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build/fuzz/findings/ -print_final_stats=1 "$@"
