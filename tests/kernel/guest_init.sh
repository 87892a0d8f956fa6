#!/bin/busybox sh
# The machine's init: sets the parallel port up the way the case on the kernel command line
# (lumeroth.case=NAME) asks, runs lumeroth-console on it, and sends what it saw (the program's
# trace, standard error, exit status) out through the second serial port as a gzipped tar.
# Around each run it writes a marker to the port's offset 7 (S before, E after), so the host
# can cut the run's writes out of QEMU's record of the wire.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /tmp /run/lock /out /home/lumeroth /home/stranger
chmod 1777 /tmp /run/lock /out
chown 1000:1000 /home/lumeroth
chown 1001:1001 /home/stranger

case_name=$(sed -n 's/.*lumeroth\.case=\([a-z0-9_]*\).*/\1/p' /proc/cmdline)
echo "case $case_name" >/out/log
# On the console, so the host can tell a machine that never got here from a case that hung.
echo "lumeroth init: case $case_name" >/dev/console

say() { echo "$*" >>/out/log; }

mark() {  # character [base]
  printf '%s' "$1" | dd of=/dev/port bs=1 seek=$((${2:-0x378} + 7)) count=1 2>/dev/null
}

modules() {  # name...
  for m in "$@"; do insmod "/modules/$m.ko" || say "insmod $m failed"; done
}

# The ppdev device whose port is at $1, as the kernel lists it.
device_at() {
  for folder in /proc/sys/dev/parport/parport*; do
    [ "$(cut -f1 "$folder/base-addr")" = "$(($1))" ] && echo "/dev/${folder##*/}" && return
  done
}

# Debian's udev rule for ppdev: the lp group may read and write.
lp_device() {  # base
  device=$(device_at "$1")
  [ -n "$device" ] || say "no ppdev device at $1"
  chgrp lp "$device" && chmod 0660 "$device"
}

# Runs the program as user $1 with the rest as its arguments; its standard error, exit status
# and trace go to /out under the name $run.
run_as() {  # user args...
  user=$1
  shift
  su -s /bin/sh "$user" -c "cd /tmp && /lumeroth/lumeroth-console $* </dev/null >/dev/null 2>/out/$run.err; echo \$? >/out/$run.status"
}

run=main
case "$case_name" in
  ppdev_root)
    modules parport parport_pc ppdev
    mark S; run_as root --port hardware --ticks 1 --trace /out/main.trace; mark E
    ;;
  ppdev_lp)
    modules parport parport_pc ppdev
    lp_device 0x378
    mark S; run_as lumeroth --port hardware --ticks 1 --trace /tmp/main.trace; mark E
    cp /tmp/main.trace /out/
    ;;
  lp_shared)
    modules parport parport_pc ppdev lp
    lp_device 0x378
    cat /proc/sys/dev/parport/*/devices/active >>/out/log
    mark S; run_as lumeroth --port hardware --ticks 1 --trace /tmp/main.trace; mark E
    cp /tmp/main.trace /out/
    ;;
  lp_auto)
    # The service's way: --port auto beside the printer driver, as a member of lp.
    modules parport parport_pc ppdev lp
    lp_device 0x378
    mark S; run_as lumeroth --ticks 1 --trace /tmp/main.trace; mark E
    cp /tmp/main.trace /out/
    ;;
  direct_root)
    mark S; run_as root --port hardware --ticks 1 --trace /out/main.trace; mark E
    ;;
  address_278)
    modules parport parport_pc ppdev
    ls /proc/sys/dev/parport >>/out/log
    mark S 0x278; run_as root --port hardware --address 0x278 --ticks 1 --trace /out/main.trace
    mark E 0x278
    ;;
  no_rights)
    modules parport parport_pc ppdev
    lp_device 0x378
    mark S; run_as stranger --port hardware --ticks 1 --trace /tmp/main.trace; mark E
    [ -e /tmp/main.trace ] && cp /tmp/main.trace /out/
    ;;
  no_device)
    # parport_pc without ppdev: the port is listed, but there is no device to open.
    modules parport parport_pc
    mark S; run_as lumeroth --port hardware --ticks 1; mark E
    ;;
  two_instances)
    modules parport parport_pc ppdev
    lp_device 0x378
    mark S
    run=main
    run_as root --port hardware --trace /out/main.trace &
    # The first one holds the port once its trace has its start-up.
    for _ in $(seq 100); do [ -s /out/main.trace ] && break; usleep 100000; done
    pidof lumeroth-console >/out/first.pid
    run=second
    run_as lumeroth --port hardware --ticks 1
    kill -TERM "$(cat /out/first.pid)"
    wait
    mark E
    ;;
  sigterm)
    modules parport parport_pc ppdev
    mark S
    run_as root --port hardware --trace /out/main.trace &
    # Once the first tick is done (its trace flushed), wait for the program to be busy (on a
    # processor, or in a port write: ioctl, system call 16) rather than waiting for its next
    # tick, and end it there: in the middle of a frame.
    until [ -s /out/main.trace ]; do usleep 10000; done
    pid=$(pidof lumeroth-console)
    call=""
    for _ in $(seq 20000); do
      read -r call _ <"/proc/$pid/syscall" && { [ "$call" = running ] || [ "$call" = 16 ]; } && break
    done
    kill -TERM "$pid"
    echo "$call" >/out/syscall_at_kill
    wait
    mark E
    ;;
  *)
    say "unknown case"
    ;;
esac

say "done"
stty -F /dev/ttyS1 raw -echo 2>/dev/null
tar cz -C /out . >/dev/ttyS1
sync
poweroff -f
