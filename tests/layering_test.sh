#!/usr/bin/env bash
# Checks every quoted include of every library folder against the folders that the build lets
# it use (layers.txt, written by CMake from the libraries' dependencies): the folder itself and
# the folders below it. An include that points up or sideways into a folder not linked is
# reported with its file and line.
#   layering_test.sh SOURCE_DIR LAYERS_FILE
set -euo pipefail
source_dir=$1
layers=$2

failures=0
while IFS= read -r line; do
  dir=${line%%:*}
  allowed=" $dir ${line#*:} "
  for file in "$source_dir/$dir"/*.h "$source_dir/$dir"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS=: read -r number include; do
      target=${include#*\"}
      target=${target%%\"*}
      target_dir=$(dirname "$target")
      if [[ "$allowed" != *" $target_dir "* ]]; then
        echo "${file#"$source_dir"/}:$number includes $target, but $dir may only include:${allowed}" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -n '^#include "' "$file" || true)
  done
done < "$layers"

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) point outside their folder's dependencies" >&2
  exit 1
fi
echo "every include points down"
