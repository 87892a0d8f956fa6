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
case $err in "lumeroth-font: 53 - File not found"*) ;; *) fail "missing font: '$err'";; esac

broken=$(mktemp)
printf '@65\r\n01110\r\n10x01\r\n' > "$broken"
err=$("$preview" "$broken" 2>&1 >/dev/null); code=$?
rm -f "$broken"
[ $code -eq 1 ] || fail "broken font: exit $code, not 1"
case $err in "lumeroth-font: 13 - Type mismatch"*) ;; *) fail "broken font: '$err'";; esac

# The command line: help and version on standard output, a bad option or value named.
out=$("$preview" --help); code=$?
{ [ $code -eq 0 ] && [[ $out == usage:* ]]; } || fail "--help: exit $code, '$out'"
out=$("$preview" --version); code=$?
{ [ $code -eq 0 ] && [ "$out" = "lumeroth-font 1.0.0" ]; } || fail "--version: exit $code, '$out'"
while IFS='|' read -r args expected; do
  read -ra words <<<"$args"
  err=$("$preview" "${words[@]}" 2>&1 >/dev/null); code=$?
  [ $code -eq 2 ] || fail "$args: exit $code, not 2"
  [ "$(head -n 1 <<<"$err")" = "lumeroth-font: $expected" ] || fail "$args: '$err'"
done <<CASES
$font x --field abc|--field: 'abc' is not a whole number in -32768..32767
$font x --field=99999|--field: '99999' is not a whole number in -32768..32767
$font x --at 3|--at: '3' is not X,Y (two whole numbers in -32768..32767)
$font x --align middle|--align: 'middle' is not left, right or centre
$font --page 0|--page: '0' is not a page number from 1
$font x --bold|unknown option '--bold'
$font x --field|--field needs a value
$font x y|unexpected argument 'y' (one FILE and one TEXT at most)
--at 1,1|FILE is missing
CASES

[ $status -eq 0 ] && echo "font preview: golden CPU line, failures 53 and 13, the command line"
exit $status
