#!/usr/bin/env bash
# The release zip holds exactly the program, its font and the README, the README with CRLF
# line ends, and the font as the program reads it.
#   release_zip_test.sh ZIP FONT
set -u
zip=$1
font=$2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
(cd "$folder" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
listing=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
[ "$listing" = "./README.txt ./font.dat ./lumeroth.exe " ] || fail "zip holds: $listing"
cmp -s "$font" "$folder/font.dat" || fail "font.dat differs from the shipped font"
lines=$(wc -l < "$folder/README.txt")
crlf=$(grep -c $'\r$' "$folder/README.txt")
[ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "README.txt: $crlf of $lines lines end in CRLF"
head -c 2 "$folder/lumeroth.exe" | grep -q MZ || fail "lumeroth.exe is not a Windows program"
[ $status -eq 0 ] && echo "release zip: lumeroth.exe, font.dat, README.txt"
exit $status
