#!/usr/bin/env bash
# Runs a Windows console program under Wine the way a script runs a Linux one: its arguments
# passed on, its output and errors with Linux line ends, its exit status returned.
#   run_under_wine.sh WINEPREFIX PROGRAM.exe [ARGUMENT...]
set -u
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
program=$2
shift 2
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
wine "$program" "$@" 2>"$errors" | tr -d '\r'
status=${PIPESTATUS[0]}
tr -d '\r' <"$errors" >&2
exit "$status"
