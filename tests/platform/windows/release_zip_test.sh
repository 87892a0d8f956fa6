#!/usr/bin/env bash
# The release zip holds exactly the program, its font, the README, the licence and the
# third-party notices, the texts with CRLF line ends and the font as the program reads it;
# the program carries no debugging information, names its debug file and still runs, and the
# debug zip holds that file.
#   release_zip_test.sh ZIP DEBUG_ZIP FONT OBJDUMP WINEPREFIX
set -u
zip=$1
debug_zip=$2
font=$3
objdump=$4
prefix=$5
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/zip" "$folder/debug"
(cd "$folder/zip" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
(cd "$folder/debug" && cmake -E tar xf "$debug_zip") || fail "cannot unpack $debug_zip"
listing=$(cd "$folder/zip" && find . -type f | sort | tr '\n' ' ')
expected="./LICENSE.txt ./README.txt ./THIRD-PARTY-NOTICES.txt ./font.dat ./lumeroth-wire.exe "
expected+="./lumeroth.exe "
[ "$listing" = "$expected" ] || fail "zip holds: $listing"
cmp -s "$font" "$folder/zip/font.dat" || fail "font.dat differs from the shipped font"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  lines=$(wc -l < "$folder/zip/$text")
  crlf=$(grep -c $'\r$' "$folder/zip/$text")
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$text: $crlf of $lines lines end in CRLF"
done
grep -q "MIT License" "$folder/zip/LICENSE.txt" || fail "LICENSE.txt is not the licence"
for library in winpthreads zlib "Runtime Library Exception"; do
  grep -q "$library" "$folder/zip/THIRD-PARTY-NOTICES.txt" || fail "no notice of $library"
done

for program in lumeroth lumeroth-wire; do
  exe=$folder/zip/$program.exe
  head -c 2 "$exe" | grep -q MZ || fail "$program.exe is not a Windows program"
  sections=$("$objdump" -h "$exe")
  if echo "$sections" | grep -q '\.debug_'; then fail "$program.exe carries debugging information"; fi
  echo "$sections" | grep -q '\.gnu_debuglink' || fail "$program.exe does not name its debug file"
  "$objdump" -h "$folder/debug/$program.exe.debug" | grep -q '\.debug_info' ||
    fail "the debug zip holds no debugging information for $program.exe"
done
exe=$folder/zip/lumeroth.exe
version=$(WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$exe" --version |
  tr -d '\r')
case $version in
  "lumeroth "*) ;;
  *) fail "the stripped program answers --version with: $version" ;;
esac
wire=$(WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  wine "$folder/zip/lumeroth-wire.exe" --version | tr -d '\r')
case $wire in
  "lumeroth-wire "*) ;;
  *) fail "the stripped cable check answers --version with: $wire" ;;
esac
[ $status -eq 0 ] &&
  echo "release zip: lumeroth.exe and lumeroth-wire.exe (stripped), font.dat and the texts; its debug zip"
exit $status
