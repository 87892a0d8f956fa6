#!/usr/bin/env bash
# lumeroth-wire as a user runs it: the replay of a three-tick run of the monitor gives three
# pictures, the last the monitor's own --png, with no violation, from an LF trace or a CRLF
# one; a broken line stops the replay there; the self-test on a miswired virtual display
# names what it shows; a termination signal during the test switches the module off first.
#   wire_tool_test.sh LUMEROTH_WIRE LUMEROTH_CONSOLE
set -u
wire=$(realpath "$1")
console=$(realpath "$2")
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# An instance lock of its own, away from any monitor the user runs.
export XDG_RUNTIME_DIR="$dir"

"$console" --port virtual --ticks 3 --trace run.txt --png run.png </dev/null >/dev/null 2>&1 ||
  fail "the monitor's run failed"
sed 's/$/\r/' run.txt > run-crlf.txt
for trace in run.txt run-crlf.txt; do
  out=$("$wire" replay "$trace" --png-dir "frames-$trace"); code=$?
  [ $code -eq 0 ] || fail "$trace: exit $code"
  case $out in *"3 frames, no protocol violation"*) ;; *) fail "$trace: '$out'";; esac
  [ "$(ls "frames-$trace")" = "$(printf 'frame-001.png\nframe-002.png\nframe-003.png')" ] ||
    fail "$trace: pictures $(ls "frames-$trace")"
  cmp -s "frames-$trace/frame-003.png" run.png || fail "$trace: the last frame is not --png's"
done
cmp -s frames-run.txt/frame-001.png frames-run-crlf.txt/frame-001.png ||
  fail "LF and CRLF traces differ"

head -n 100 run.txt > broken.txt
echo "0x37A" >> broken.txt
tail -n +101 run.txt >> broken.txt
out=$("$wire" replay broken.txt); code=$?
[ $code -eq 1 ] || fail "broken line: exit $code, not 1"
case $out in *"line 101: broken: the port '0x37A' has no value after it; nothing past it"*) ;;
  *) fail "broken line: '$out'";; esac
case $out in "broken.txt: 100 writes"*) ;; *) fail "decoded past the broken line: '$out'";; esac

out=$("$wire" test --miswire D3=0 --hold 0 --trace test.txt </dev/null); code=$?
[ $code -eq 0 ] || fail "test: exit $code"
case $out in *"The virtual display shows lines in rows 0-2, 4-7 of every band of eight."*) ;;
  *) fail "test with D3=0: '$out'";; esac
case $(tail -n 8 test.txt | tr '\n' ' ') in
  *"0x378 0x0020 0x37A 0x0001 0x37A 0x0005 0x37A 0x0005 0x378 0x0000 0x37A 0x0001 0x37A 0x0005 ") ;;
  *) fail "the test does not end with the switch-off: $(tail -n 8 test.txt)";; esac

# Waiting for a key that never comes (standard input stays open), then TERM.
mkfifo keys
exec 3<>keys
"$wire" test --port virtual --trace held.txt <keys >held.out 2>held.err &
pid=$!
for _ in $(seq 50); do grep -q "next pattern" held.out && break; sleep 0.1; done
kill -TERM "$pid"
wait "$pid"; code=$?
exec 3>&-
[ $code -eq 1 ] || fail "TERM: exit $code, not 1"
grep -q "interrupted; the module is switched off" held.err || fail "TERM: '$(cat held.err)'"
[ "$(tail -n 4 held.txt | head -n 2 | tr '\n' ' ')" = "0x37A 0x0005 0x378 0x0000 " ] ||
  fail "TERM: the trace does not end with the switch-off"

for args in "test --hold x" "replay" "test --port hardware --miswire D1:D2" "replay run.txt --to serial" \
  "test --ticks 3" "probe"; do
  # shellcheck disable=SC2086
  "$wire" $args >/dev/null 2>&1; code=$?
  [ $code -eq 2 ] || fail "'$args': exit $code, not 2"
done
exit $status
