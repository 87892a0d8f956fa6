#!/usr/bin/env python3
"""The package's life on a booted guest, step by step, each step judged by what the guest
answers and by what reached the module: QEMU's record of the parallel port's register writes,
decoded by the virtual display (qemu-wire --events). Host and QEMU share one clock, so the record of a
step is the part of it between the host's times before and after that step."""

import argparse
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import time

DEB = "/mnt/lumeroth.deb"
UPGRADE = "/mnt/lumeroth-upgrade.deb"
BINARY = "/usr/lib/lumeroth/lumeroth-console"


class Failed(Exception):
    pass


def say(text):
    print(f"booted: {text}", flush=True)


def check(condition, text, detail=""):
    if not condition:
        raise Failed(text + (f"\n{detail}" if detail else ""))


class Guest:
    def __init__(self, work, base):
        self.work = work
        self.socket_path = os.path.join(work, "agent.sock")
        self.wire = os.path.join(work, "wire.log")
        self.console = os.path.join(work, "console.log")
        overlay = os.path.join(work, "root.qcow2")
        subprocess.run(["qemu-img", "create", "-q", "-f", "qcow2", "-b",
                        os.path.join(base, "root.img"), "-F", "raw", overlay], check=True)
        accel = os.environ.get("LUMEROTH_QEMU_ACCEL", "tcg")
        self.qemu = subprocess.Popen([
            "qemu-system-x86_64", "-machine", f"pc,accel={accel}", "-m", "1024", "-smp", "2",
            "-display", "none", "-no-user-config", "-nodefaults",
            "-kernel", os.path.join(base, "vmlinuz"), "-initrd", os.path.join(base, "initrd.img"),
            "-append", "root=/dev/vda rw console=ttyS0 panic=-1",
            "-drive", f"file={overlay},if=virtio,format=qcow2",
            "-drive", f"file={os.path.join(work, 'packages.img')},if=virtio,format=raw",
            "-serial", f"file:{self.console}",
            "-chardev", f"socket,id=agent,path={self.socket_path},server=on,wait=off",
            "-serial", "chardev:agent",
            "-chardev", "null,id=lpt0",
            "-device", "isa-parallel,chardev=lpt0,iobase=0x378,irq=7",
            "-trace", "enable=parallel_ioport_write", "-D", self.wire, "-msg", "timestamp=on",
        ], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "qemu.log"), "w"))
        self.sock = None
        self.buffer = b""

    def connect(self, timeout):
        deadline = time.time() + timeout
        while not os.path.exists(self.socket_path):
            check(self.qemu.poll() is None, "QEMU ended", self.tail(self.work + "/qemu.log"))
            check(time.time() < deadline, "QEMU made no agent socket")
            time.sleep(0.2)
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(self.socket_path)

    def tail(self, path, lines=30):
        try:
            with open(path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def read_until(self, pattern, deadline):
        """Reads until the buffer holds the regular expression; its match."""
        while True:
            found = re.search(pattern, self.buffer)
            if found:
                return found
            remaining = deadline - time.time()
            check(remaining > 0, f"the guest did not answer in time (waiting for {pattern!r})",
                  "console:\n" + self.tail(self.console))
            self.sock.settimeout(min(remaining, 5))
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            check(chunk != b"", "the agent's connection closed")
            self.buffer += chunk

    def wait_ready(self, timeout):
        """Waits for the agent of a (re)booted guest."""
        found = self.read_until(rb"@@ready\n", time.time() + timeout)
        self.buffer = self.buffer[found.end():]

    def run(self, command, timeout=120, ok=True):
        self.sock.sendall(command.encode() + b"\n")
        found = self.read_until(rb"@@rc=(\d+)\n", time.time() + timeout)
        output = self.buffer[:found.start()].decode(errors="replace").replace("\r", "")
        status = int(found.group(1))
        self.buffer = self.buffer[found.end():]
        if ok:
            check(status == 0, f"in the guest, '{command}' ended with {status}", output)
        return output, status

    def send(self, command):
        """A command whose answer may never come (reboot)."""
        self.sock.sendall(command.encode() + b"\n")

    def stop(self):
        if self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()


class Wire:
    def __init__(self, decoder, log):
        self.decoder = decoder
        self.log = log

    def events(self, start, end):
        """What the module made of the writes between those times. The whole record is
        decoded, so the module's state at the start (on, its brightness) is known."""
        out = subprocess.run([self.decoder, "--events", self.log], check=True,
                             capture_output=True, text=True).stdout
        events = []
        for line in out.splitlines()[:-1]:
            stamp, kind, *rest = line.split(" ", 2)
            if start <= float(stamp) < end:
                events.append((float(stamp), kind, rest[0] if rest else ""))
        text = "\n".join(f"{t:.6f} {k} {a}" for t, k, a in events)
        return events, text


def kinds(events):
    return [kind for _, kind, _ in events]


def after_last(events, kind):
    """The events after the last one of that kind."""
    last = max((i for i, e in enumerate(events) if e[1] == kind), default=None)
    return [] if last is None else events[last + 1:]


def expect_start(events, out, brightness, period, what):
    """The module switched on, at that brightness, frames coming at about that period, and
    nothing the module would take amiss from the switch-on on."""
    check("on" in kinds(events), f"{what}: the module was not switched on", out)
    started = after_last(events, "on")
    violations = [e for e in started if e[1] == "violation"]
    check(not violations, f"{what}: protocol violations on the wire", out)
    frames = [e for e in started if e[1] == "frame"]
    check(len(frames) >= 3, f"{what}: {len(frames)} frames after the switch-on", out)
    levels = {e[2] for e in frames}
    check(levels == {str(brightness)}, f"{what}: frames at brightness {levels}", out)
    gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
    median = statistics.median(gaps)
    check(abs(median - period) <= period * 0.2,
          f"{what}: a frame every {median * 1000:.0f} ms, not {period * 1000:.0f} ms", out)
    return median


def scenario(guest, wire, version):
    guest.connect(30)
    started = time.time()
    guest.wait_ready(600)
    say(f"guest booted in {time.time() - started:.0f} s")
    guest.run("systemctl is-system-running --wait >/dev/null || true; mount /dev/vdb /mnt")

    out, _ = guest.run("stat -c '%U:%G %a' /dev/parport0")
    check(out.strip() == "root:lp 660", "udev did not give /dev/parport0 to group lp", out)
    say("udev: /dev/parport0 root:lp 0660")

    # Installing neither enables nor starts the service: nothing reaches the module.
    t0 = time.time()
    out, _ = guest.run(f"apt-get install -y -q {DEB} 2>&1")
    guest.run("sleep 2")
    events, _ = wire.events(t0, time.time())
    check(not events, "installing wrote to the port", out)
    out, _ = guest.run("systemctl is-enabled lumeroth; systemctl is-active lumeroth", ok=False)
    check(out.split() == ["disabled", "inactive"], "installing enabled or started the service", out)
    out, _ = guest.run("dpkg-query -W -f='${Conffiles}' lumeroth; "
                       "cat /usr/lib/modules-load.d/lumeroth.conf; lsmod")
    check("/etc/default/lumeroth" in out, "/etc/default/lumeroth is not a conffile", out)
    check(re.search(r"^ppdev ", out, re.M) and re.search(r"^parport_pc ", out, re.M),
          "parport_pc and ppdev are not loaded", out)
    say("installed: service disabled and inactive, nothing on the wire")

    # Enabled: the start-up and the frames on the wire, once a second at full brightness.
    t0 = time.time()
    guest.run("systemctl enable --now lumeroth 2>&1")
    guest.run("sleep 5")
    events, out = wire.events(t0, time.time())
    period = expect_start(events, out, 15, 1.0, "systemctl enable --now")
    say(f"enabled: switched on at 15, a frame every {period * 1000:.0f} ms")

    # New settings and a restart: four frames a second at brightness 4.
    guest.run("sed -i 's/^LUMEROTH_OPTS=.*/LUMEROTH_OPTS=\"--refresh 250 --brightness 4\"/' "
              "/etc/default/lumeroth")
    t0 = time.time()
    guest.run("systemctl restart lumeroth")
    guest.run("sleep 4")
    events, out = wire.events(t0, time.time())
    check(kinds(events).index("off") < kinds(events).index("on") if "off" in kinds(events)
          else False, "the restart did not switch the module off before starting again", out)
    period = expect_start(events, out, 4, 0.25, "restart with --refresh 250 --brightness 4")
    say(f"restarted: switched off, on at 4, a frame every {period * 1000:.0f} ms")

    # Stopped: the switch-off is the last thing on the wire.
    t0 = time.time()
    guest.run("systemctl stop lumeroth")
    guest.run("sleep 2")
    events, out = wire.events(t0, time.time())
    check(kinds(events).count("off") == 1 and not after_last(events, "off"),
          "systemctl stop: the switch-off is not the end of the wire", out)
    say("stopped: switch-off sent, then nothing")

    # A reboot brings the service back with its port and its settings.
    guest.run("systemctl start lumeroth")
    t0 = time.time()
    guest.send("systemctl reboot")
    guest.wait_ready(600)
    guest.run("systemctl is-system-running --wait >/dev/null || true; mount /dev/vdb /mnt")
    guest.run("sleep 3")
    events, out = wire.events(t0, time.time())
    check("off" in kinds(events), "the shutdown did not switch the module off", out)
    period = expect_start(events, out, 4, 0.25, "after the reboot")
    out, _ = guest.run("systemctl is-active lumeroth; journalctl -b -o cat -u systemd-modules-load")
    say(f"rebooted: the service is back, a frame every {period * 1000:.0f} ms at 4")

    # The journal holds each message once, with its repeats counted: a port the service may
    # not open fails every write; three ticks and the program ends on its own.
    guest.run("systemctl stop lumeroth; chmod 600 /dev/parport0")
    guest.run("mkdir -p /run/systemd/system/lumeroth.service.d && printf '%s\\n' '[Service]' "
              "'ExecStart=' 'ExecStart=/usr/bin/lumeroth-console --port hardware --ticks 3' "
              "'Restart=no' >/run/systemd/system/lumeroth.service.d/ticks.conf && "
              "systemctl daemon-reload")
    guest.run("systemctl start lumeroth; "
              "timeout 300 sh -c 'while systemctl is-active -q lumeroth; do sleep 1; done'")
    out, _ = guest.run("journalctl -o cat _SYSTEMD_UNIT=lumeroth.service "
                       "_SYSTEMD_INVOCATION_ID=$(systemctl show -p InvocationID --value lumeroth)")
    lines = [line for line in out.splitlines() if line]
    check(lines and len(lines) == len(set(lines)), "the journal repeats a message", out)
    counted = [line for line in lines if re.search(r"\(\d+ more times\)$", line)]
    status, _ = guest.run("systemctl show -p ExecMainStatus --value lumeroth")
    check(counted or status.strip() == "1", "the journal does not count the repeats", out)
    guest.run("rm -r /run/systemd/system/lumeroth.service.d; systemctl daemon-reload; "
              "chmod 660 /dev/parport0; systemctl start lumeroth")
    said = "repeats counted" if counted else "the start-up check said it once and ended with 1"
    say(f"journal: {len(lines)} distinct lines, {said}: " + " | ".join(lines)[:200])

    # A value out of range in the settings: named in the journal, and not restarted.
    guest.run("cp /etc/default/lumeroth /run/lumeroth.default && sed -i "
              "'s/^LUMEROTH_OPTS=.*/LUMEROTH_OPTS=\"--brightness 16\"/' /etc/default/lumeroth")
    guest.run("systemctl restart lumeroth; sleep 8")
    out, _ = guest.run("systemctl is-active lumeroth; systemctl show -p NRestarts --value "
                       "-p ExecMainStatus --value lumeroth; journalctl -o cat -n 20 -u lumeroth",
                       ok=False)
    check(out.split("\n")[:3] == ["failed", "0", "2"] and
          "--brightness: '16' is not a level from 0 to 15" in out,
          "a bad value in /etc/default/lumeroth", out)
    guest.run("cp /run/lumeroth.default /etc/default/lumeroth && systemctl reset-failed lumeroth "
              "&& systemctl start lumeroth")
    say("a bad setting: named in the journal, exit status 2, not restarted")

    # An upgrade restarts the running service on the new files, keeping its settings.
    guest.run("sleep 2")
    t0 = time.time()
    out, _ = guest.run(f"apt-get install -y -q {UPGRADE} 2>&1")
    guest.run("sleep 3")
    events, wire_out = wire.events(t0, time.time())
    check("off" in kinds(events), "the upgrade did not stop the old program", wire_out)
    expect_start(events, wire_out, 4, 0.25, "after the upgrade")
    out, _ = guest.run("dpkg-query -W -f='${Version}' lumeroth; echo; systemctl is-active lumeroth;"
                       " grep ^LUMEROTH_OPTS= /etc/default/lumeroth")
    check(out.split("\n")[:2] == [f"{version}+1", "active"], "the upgrade", out)
    check("--refresh 250" in out, "the upgrade lost the settings", out)
    say("upgraded: the service restarted on the new version with its settings")

    # Removing stops the service before the files go; purging takes the settings file.
    guest.run("rm -f /run/state-when-gone; (while [ -e " + BINARY + " ]; do sleep 0.01; done; "
              "systemctl is-active lumeroth >/run/state-when-gone) >/dev/null 2>&1 &")
    t0 = time.time()
    out, _ = guest.run("apt-get remove -y -q lumeroth 2>&1")
    guest.run("sleep 2")
    events, wire_out = wire.events(t0, time.time())
    check(kinds(events).count("off") == 1 and not after_last(events, "off"),
          "apt remove: the switch-off is not the end of the wire", wire_out)
    state, _ = guest.run("cat /run/state-when-gone; test -e /etc/default/lumeroth && echo kept")
    check(state.split() == ["inactive", "kept"],
          "apt remove: the service still ran as its files went, or the settings went", state)
    guest.run("apt-get purge -y -q lumeroth 2>&1")
    out, status = guest.run("test -e /etc/default/lumeroth", ok=False)
    check(status != 0, "apt purge left /etc/default/lumeroth")
    say("removed: switched off before the files went; purged: settings gone")
    guest.send("systemctl poweroff")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--base", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    # A time limit's TERM still ends the machine (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    guest = Guest(args.work, args.base)
    try:
        scenario(guest, Wire(args.decoder, guest.wire), args.version)
        guest.qemu.wait(timeout=60)
    except Failed as failure:
        print(f"booted: {failure}", file=sys.stderr)
        return 1
    finally:
        guest.stop()
    say("the package on a booted system: every step as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
