#!/usr/bin/env bash
# The font preview draws exactly what the monitor draws: the CPU label and reading of the
# composer's worked example, previewed one at a time, light the same dots as the golden screen.
# A broken font ends with status 1 and the failure on standard error; a bad command line with 2.
set -u
preview=$1
font=$2
golden=$3
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# Rows 48..54 are lines 51..57 of a P1 picture (after "P1" and "128 64").
rows() { sed -n 51,57p; }
combined=$(paste -d '\n' \
  <("$preview" "$font" "CPU: " --at 28,48 | rows) \
  <("$preview" "$font" "12.50%" --at 58,48 --field 40 --align right | rows) |
  paste - - | awk '{ out = ""; for (i = 1; i <= 128; i++) {
      a = substr($1, i, 1); b = substr($2, i, 1); out = out ((a == "1" || b == "1") ? "1" : "0") }
    print out }')
[ "$combined" = "$(tail -n 64 "$golden" | sed -n 49,55p)" ] || fail "CPU line differs from the golden screen"

folder=$(mktemp -d)
err=$("$preview" "$folder/font.dat" "x" 2>&1 >/dev/null); code=$?
rmdir "$folder"
[ $code -eq 1 ] || fail "missing font: exit $code, not 1"
case $err in "53 - File not found"*) ;; *) fail "missing font: '$err'";; esac

broken=$(mktemp)
printf '@65\r\n01110\r\n10x01\r\n' > "$broken"
err=$("$preview" "$broken" 2>&1 >/dev/null); code=$?
rm -f "$broken"
[ $code -eq 1 ] || fail "broken font: exit $code, not 1"
case $err in "13 - Type mismatch"*) ;; *) fail "broken font: '$err'";; esac

"$preview" "$font" "x" --field abc >/dev/null 2>&1; code=$?
[ $code -eq 2 ] || fail "bad argument: exit $code, not 2"

[ $status -eq 0 ] && echo "font preview: golden CPU line, failures 53 and 13, usage error"
exit $status
