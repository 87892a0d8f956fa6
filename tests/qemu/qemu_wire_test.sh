#!/usr/bin/env bash
# qemu-wire on the QEMU record of a run, made here from the program's own trace as QEMU writes
# it (a time on each line, offsets from the base, the status register written now and then, as
# the kernel driver does): the same writes come back, and the module's events are what the
# program sent: switched on at the brightness asked for, one frame a tick, switched off at the
# end; a window of time keeps only its part.
#   tests/qemu/qemu_wire_test.sh QEMU_WIRE LUMEROTH_CONSOLE
set -euo pipefail
decoder=$1
program=$2
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "qemu_wire: $*" >&2; exit 1; }

mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR="$work/run" timeout 60 "$program" --port virtual --ticks 2 --brightness 4 \
  --trace "$work/program.trace" --pbm "$work/program.pbm" </dev/null >/dev/null 2>&1 ||
  fail "the program failed"

# One write a millisecond from t = 100 s; after every 500th, if it went to the control
# register, the status register written too.
awk '{ t = 100 + NR / 1000; off = ($1 == "0x378") ? 0 : 2
       printf "77@%.6f:parallel_ioport_write write [SW] addr 0x%02x val 0x%s\n", t, off, tolower(substr($2, 5, 2))
       if (NR % 500 == 0 && off == 2) printf "77@%.6f:parallel_ioport_write write [SW] addr 0x01 val 0xd8\n", t }' \
  "$work/program.trace" >"$work/qemu.log"
grep -q 'addr 0x01' "$work/qemu.log" || fail "the record has no status-register write"
"$decoder" --pbm "$work/decoded.pbm" "$work/qemu.log" | grep -v '^0x379 ' >"$work/decoded.trace" ||
  fail "the decoder failed"
"$decoder" --events "$work/qemu.log" >"$work/events" || fail "the decoder failed"

cmp -s "$work/program.trace" "$work/decoded.trace" || fail "the writes differ from the program's trace"
cmp -s "$work/program.pbm" "$work/decoded.pbm" || fail "the picture differs from the program's"
events=$(awk '{ print $2, $3 }' "$work/events" | sed '$d')
expected=$'on \nbrightness 4\nframe 4\nframe 4\noff '
[ "$events" = "$expected" ] || { cat "$work/events" >&2; fail "unexpected events"; }
tail -n 1 "$work/events" | grep -qx 'writes [0-9]* frames 2 violations 0' ||
  fail "summary: $(tail -n 1 "$work/events")"

# A window of time: from the first frame's end on, one frame and the switch-off.
first=$(awk '$2 == "frame" { print $1; exit }' "$work/events")
"$decoder" --events --from "$first" "$work/qemu.log" >"$work/window" || fail "the decoder failed"
[ "$(awk '$2 == "frame"' "$work/window" | wc -l)" = 1 ] || { cat "$work/window" >&2; fail "--from"; }
echo "qemu_wire: $(tail -n 1 "$work/events")"
