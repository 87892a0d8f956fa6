#!/usr/bin/env bash
# lumeroth-console on a real Linux kernel: Debian's own kernel and its parport, parport_pc,
# ppdev and lp modules in a QEMU machine with ISA parallel ports. QEMU records every write the
# ports' registers receive; that record is the wire. Each case boots its own machine (all at
# once), and the wire must be exactly the program's own --trace, decoded by the virtual display
# as a lit module.
#
#   tests/kernel/run.sh BUILD_BIN_DIR WORK_DIR [CASE...]
#
# The kernel package is downloaded with apt-get and unpacked, never installed, into
# WORK_DIR/kernel (kept between runs). Needs qemu-system-x86, busybox-static, cpio.
set -euo pipefail

bin=$(realpath "$1")
work=$(realpath -m "$2")
shift 2
here=$(dirname "$(realpath "$0")")
all_cases=(ppdev_root ppdev_lp lp_shared lp_auto direct_root address_278 no_rights no_device
  two_instances sigterm)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")
mkdir -p "$work"

fail() {
  echo "kernel test: $*" >&2
  exit 1
}

# ---- the kernel: Debian's package, unpacked -------------------------------------------
kernel_dir="$work/kernel"
if [ ! -e "$kernel_dir/ready" ]; then
  rm -rf "$kernel_dir"
  mkdir -p "$kernel_dir/debs"
  # The metapackage names the kernel image package of the day.
  image_of() {
    apt-cache depends linux-image-amd64 2>/dev/null |
      sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1
  }
  image=$(image_of)
  if [ -z "$image" ]; then  # a machine whose package lists were never fetched
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq >/dev/null 2>&1 || true
    image=$(image_of)
  fi
  [ -n "$image" ] || fail "apt-cache names no kernel image for linux-image-amd64"
  (cd "$kernel_dir/debs" && apt-get download "$image" >/dev/null 2>&1) ||
    fail "cannot download $image (apt-get download)"
  dpkg-deb -x "$kernel_dir"/debs/"$image"_*.deb "$kernel_dir/root"
  rm -rf "$kernel_dir/debs"
  touch "$kernel_dir/ready"
fi
vmlinuz=$(ls "$kernel_dir"/root/boot/vmlinuz-* | head -n 1)
modules_dir=$(ls -d "$kernel_dir"/root/lib/modules/*/kernel)

# ---- the initramfs: busybox, the four modules, the program and its libraries ----------
initrd="$work/initrd.gz"
root="$work/initramfs"
rm -rf "$root"
mkdir -p "$root"/{bin,lib,lib64,modules,lumeroth,etc,dev,proc,sys}
busybox=$(command -v busybox)
[[ "$(file -L "$busybox")" == *"statically linked"* ]] || fail "$busybox is not static (busybox-static)"
cp "$busybox" "$root/bin/busybox"
for m in drivers/parport/parport drivers/parport/parport_pc drivers/char/ppdev drivers/char/lp; do
  module=$(ls "$modules_dir/$m".ko* | head -n 1)
  case "$module" in
    *.xz) xz -dc "$module" >"$root/modules/$(basename "$m").ko" ;;
    *.zst) zstd -qdc "$module" >"$root/modules/$(basename "$m").ko" ;;
    *) cp "$module" "$root/modules/" ;;
  esac
done
cp "$bin/lumeroth-console" "$bin/font.dat" "$root/lumeroth/"
# Its shared libraries where the loader looks for them.
ldd "$bin/lumeroth-console" | awk '/=>/ {print $3} /^\t\/lib/ {print $1}' | while read -r lib; do
  [ -n "$lib" ] || continue
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
cat >"$root/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
lumeroth:x:1000:1000:in group lp:/home/lumeroth:/bin/sh
stranger:x:1001:1001:in no group:/home/stranger:/bin/sh
EOF
cat >"$root/etc/group" <<'EOF'
root:x:0:
lp:x:7:lumeroth
lumeroth:x:1000:
stranger:x:1001:
EOF
cp "$here/guest_init.sh" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 >"$initrd")

# ---- the machines -----------------------------------------------------------------------
boot() {  # case
  local name=$1 dir="$work/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  local ports=(-device isa-parallel,iobase=0x378,chardev=p0 -chardev null,id=p0)
  if [ "$name" = address_278 ]; then
    ports+=(-device isa-parallel,iobase=0x278,chardev=p1 -chardev null,id=p1)
  fi
  # Software emulation always: the same machine everywhere, KVM or not.
  timeout 100 qemu-system-x86_64 -accel tcg -smp 2 -m 256 -nographic -no-reboot -net none \
    -parallel none "${ports[@]}" \
    -kernel "$vmlinuz" -initrd "$initrd" \
    -append "console=ttyS0 loglevel=4 panic=-1 lumeroth.case=$name" \
    -serial "file:$dir/console.txt" -serial "file:$dir/out.tgz" -monitor none \
    -trace parallel_ioport_write -trace memory_region_ops_write -D "$dir/qemu.log" \
    >"$dir/qemu.out" 2>&1 || echo "qemu ended with status $?" >>"$dir/qemu.out"
  mkdir -p "$dir/out"
  tar xzf "$dir/out.tgz" -C "$dir/out" 2>/dev/null || true
  # The record is large (every device access); the parallel ports' lines are what is kept.
  grep -E "parallel_ioport_write|name 'parallel'" "$dir/qemu.log" >"$dir/wire.log" || true
  rm -f "$dir/qemu.log"
}

for name in "${cases[@]}"; do boot "$name" & done
wait

# A machine whose kernel never reached our init (software emulation on a busy host now and
# then stalls in early boot) says nothing about the program: it is booted once more, and said.
# One that reached init and did not finish is the case's failure.
again=()
for name in "${cases[@]}"; do
  dir="$work/$name"
  if ! grep -q '^done' "$dir/out/log" 2>/dev/null && ! grep -q 'lumeroth init:' "$dir/console.txt" 2>/dev/null; then
    echo "note: $name: the kernel did not reach init ($(tail -c 300 "$dir/console.txt" 2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1bc//g' | tr '\r\n' '  ')); booting it once more"
    again+=("$name")
  fi
done
for name in "${again[@]}"; do boot "$name" & done
wait

# ---- what each machine saw ------------------------------------------------------------
failures=0
problem() {
  echo "FAIL $name: $*" >&2
  failures=$((failures + 1))
}

wire() {  # base: the run's writes as they reach the connector, as a trace
  "$bin/qemu-wire" --base "$1" --segment S --pins "$dir/wire.log"
}

# The run's wire is the program's trace. Claiming the port through ppdev, the kernel first
# restores the control register and enables the port's interrupt: two writes of its own,
# before the program's first one.
wire_is_trace() {  # base trace
  local base=$1 trace=$2
  [ -s "$trace" ] || {
    problem "no trace"
    return
  }
  wire "$base" >"$dir/wire.txt"
  local first kernel
  first=$(head -n 1 "$trace")
  kernel=$(awk -v first="$first" '$0 == first {print NR - 1; exit}' "$dir/wire.txt")
  if [ -z "$kernel" ] || [ "$kernel" -gt 2 ] ||
    grep -qv "^$(printf '0x%03X' $((base + 2))) " <(head -n "$kernel" "$dir/wire.txt"); then
    problem "the wire does not start with the trace: $(head -n 4 "$dir/wire.txt" | tr '\n' ' ')"
    return
  fi
  tail -n +"$((kernel + 1))" "$dir/wire.txt" >"$dir/wire_run.txt"
  if ! cmp -s "$dir/wire_run.txt" "$trace"; then
    problem "the wire is not the trace ($(wc -l <"$dir/wire_run.txt") writes against $(wc -l <"$trace")):"
    diff "$trace" "$dir/wire_run.txt" | head -n 10 >&2
    return
  fi
  "$bin/qemu-wire" --base "$base" --segment S --pins --skip "$kernel" --state --pbm "$dir/wire.pbm" \
    "$dir/wire.log" >/dev/null 2>"$dir/state.txt"
  grep -q " 0 protocol violations" "$dir/state.txt" || problem "$(cat "$dir/state.txt")"
  # A frame was drawn: the module holds lit dots (switched off at the end or not).
  [ -n "$(tail -n +3 "$dir/wire.pbm" | tr -d '0 \n')" ] || problem "the wire drew nothing"
}

status_is() {  # expected
  local got
  got=$(cat "$dir/out/${run:-main}.status" 2>/dev/null || echo none)
  [ "$got" = "$1" ] || problem "exit status $got, not $1; standard error: $(cat "$dir/out/${run:-main}.err" 2>/dev/null)"
}

says() {  # text
  grep -qF -- "$1" "$dir/out/${run:-main}.err" 2>/dev/null ||
    problem "standard error does not say '$1': $(cat "$dir/out/${run:-main}.err" 2>/dev/null)"
}

switched_off_last() {
  # What Exit and a termination send last: display off (0x20 then 0x00 as commands).
  [ "$(tail -n 8 "$dir/out/main.trace" | sed -n '2p;6p' | cut -d' ' -f2 | tr '\n' ' ')" = "0x0020 0x0000 " ] ||
    problem "the trace does not end with the switch-off"
}

for name in "${cases[@]}"; do
  dir="$work/$name"
  run=main
  before=$failures
  if ! grep -q '^done' "$dir/out/log" 2>/dev/null; then
    problem "the machine did not finish: $(tail -n 5 "$dir/console.txt" 2>/dev/null) $(cat "$dir/qemu.out")"
    continue
  fi
  case "$name" in
    ppdev_root | ppdev_lp | direct_root)
      status_is 0
      wire_is_trace 0x378 "$dir/out/main.trace"
      ;;
    lp_shared | lp_auto)
      status_is 0
      says "shared with lp"
      wire_is_trace 0x378 "$dir/out/main.trace"
      ;;
    address_278)
      status_is 0
      wire_is_trace 0x278 "$dir/out/main.trace"
      wire 0x278 >"$dir/wire_278.txt"
      ! grep -q '^0x37' "$dir/wire_278.txt" || problem "writes reached the port at 0x378"
      ;;
    no_rights)
      status_is 1
      says "sudo adduser"
      [ -z "$(wire 0x378)" ] || problem "the wire has writes: $(wire 0x378 | head -n 3)"
      ;;
    no_device)
      status_is 1
      says "sudo modprobe ppdev"
      [ -z "$(wire 0x378)" ] || problem "the wire has writes: $(wire 0x378 | head -n 3)"
      ;;
    two_instances)
      status_is 0
      wire_is_trace 0x378 "$dir/out/main.trace"
      switched_off_last
      run=second
      status_is 1
      says "process $(cat "$dir/out/first.pid")"
      ;;
    sigterm)
      status_is 0
      wire_is_trace 0x378 "$dir/out/main.trace"
      switched_off_last
      # Ended while a tick was under way (the program on a processor or in a port write, not
      # waiting), and its frame was still sent whole before the switch-off (the trace and the
      # wire agree, and it ends switched off).
      grep -qxE 'running|16' "$dir/out/syscall_at_kill" ||
        problem "the signal did not come in the middle of a frame"
      ;;
  esac
  [ "$failures" -ne "$before" ] || echo "ok   $name"
done
[ "$failures" -eq 0 ] || fail "$failures failed"
echo "kernel test: ${#cases[@]} cases passed"
