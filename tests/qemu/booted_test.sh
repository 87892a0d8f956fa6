#!/usr/bin/env bash
# The package on a booted Debian 12 system: a root file system made here from Debian's packages
# (mmdebstrap, from the mirror this machine's apt uses), with the libraries the .deb of this
# build needs, booted under QEMU with systemd as init and its own kernel and initrd, with an
# ISA parallel port at 0x378 whose register writes QEMU records. booted_scenario.py then
# installs, enables, configures, restarts, stops, reboots, upgrades, removes and purges the
# package in the guest, reading the module's side of each step from that record.
#   tests/qemu/booted_test.sh BUILD_DIR [QEMU_WIRE]
# BUILD_DIR's package is the one tested; QEMU_WIRE (BUILD_DIR/bin/qemu-wire) reads the wire.
# The root file system is kept in $LUMEROTH_CI_CACHE (/var/cache/lumeroth-ci), keyed by what
# goes into it; without it the step makes one from nothing.
set -euo pipefail
build=$(realpath "$1")
decoder=$(realpath "${2:-$build/bin/qemu-wire}")
[ -x "$decoder" ] || { echo "booted: no $decoder" >&2; exit 1; }
here=$(dirname "$(realpath "$0")")
cache=${LUMEROTH_CI_CACHE:-/var/cache/lumeroth-ci}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "booted: $*" >&2; exit 1; }
say() { echo "booted: $*"; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/lumeroth_*.deb)

# The same package as a newer version, for the upgrade.
dpkg-deb -R "$deb" "$work/upgrade"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: $version+1/" "$work/upgrade/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/upgrade" "$work/lumeroth-upgrade.deb" >/dev/null

# Debian's own sources among this machine's apt sources, as lines mmdebstrap takes.
debian_sources() {
  {
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list || true
    awk 'function flush() {
           if (types ~ /(^| )deb( |$)/) {
             n = split(uris, u, " "); m = split(suites, s, " ")
             for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb " u[i] " " s[j] " " comps
           }
           types = uris = suites = comps = ""
         }
         /^Types:/ { types = substr($0, 8) } /^URIs:/ { uris = substr($0, 7) }
         /^Suites:/ { suites = substr($0, 9) } /^Components:/ { comps = substr($0, 13) }
         /^[[:space:]]*$/ { flush() } END { flush() }' /etc/apt/sources.list.d/*.sources 2>/dev/null
  } | awk '$1 == "deb" && $2 ~ /\/debian(-security)?\/?$/ && $3 ~ /^bookworm/ {
             $0 = $0; sub(/\[[^]]*\] /, ""); print }' | sort -u
}
mapfile -t mirrors < <(debian_sources)
[ ${#mirrors[@]} -gt 0 ] || mirrors=("deb http://deb.debian.org/debian bookworm main")

packages=systemd-sysv,udev,kmod,procps,linux-image-amd64,initramfs-tools,zstd
key=$( { printf '%s\n' "$packages" "$(dpkg-deb -f "$deb" Depends)" "${mirrors[@]}"
         cat "$here/agent.sh" "$here/agent.service"; } | sha256sum | cut -c1-16)
base=$cache/rootfs-$key
if [ ! -f "$base/root.img" ]; then
  say "making a Debian 12 root file system (${mirrors[*]})"
  mkdir -p "$cache"
  root=$work/root
  # The libraries the package needs are installed with it, then the package is purged, so the
  # guest installs it afresh from what it has.
  cp "$deb" "$work/lumeroth.deb"
  timeout 900 mmdebstrap --mode=root --variant=apt --include="$packages" \
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
    --dpkgopt='path-exclude=/usr/share/man/*' \
    --customize-hook="copy-in $work/lumeroth.deb /tmp" \
    --customize-hook='chroot "$1" apt-get install -y -q --no-install-recommends /tmp/lumeroth.deb' \
    --customize-hook='chroot "$1" dpkg --purge lumeroth' \
    --customize-hook='rm -f "$1/tmp/lumeroth.deb"' \
    bookworm "$root" "${mirrors[@]}" >"$work/mmdebstrap.log" 2>&1 ||
    { tail -n 40 "$work/mmdebstrap.log" >&2; fail "mmdebstrap failed"; }
  install -m 755 "$here/agent.sh" "$root/usr/local/sbin/lumeroth-test-agent"
  install -m 644 "$here/agent.service" "$root/etc/systemd/system/lumeroth-test-agent.service"
  mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
  ln -sf ../lumeroth-test-agent.service "$root/etc/systemd/system/multi-user.target.wants/"
  # Nothing else may take apt's lock while the test installs.
  ln -sf /dev/null "$root/etc/systemd/system/apt-daily.timer"
  ln -sf /dev/null "$root/etc/systemd/system/apt-daily-upgrade.timer"
  echo lumeroth-test >"$root/etc/hostname"
  mkdir -p "$work/base"
  cp "$root"/boot/vmlinuz-* "$work/base/vmlinuz"
  cp "$root"/boot/initrd.img-* "$work/base/initrd.img"
  truncate -s 3G "$work/base/root.img"
  mke2fs -q -t ext4 -L root -d "$root" "$work/base/root.img"
  rm -rf "$root"
  rm -rf "$base.new" && mv "$work/base" "$base.new" && mv "$base.new" "$base"
  # Older root file systems are of no further use.
  find "$cache" -maxdepth 1 -name 'rootfs-*' ! -name "rootfs-$key" -exec rm -rf {} +
else
  say "root file system from $base"
fi

# The packages go in on a second disk, so the cached root stays as made.
mkdir -p "$work/packages"
cp "$deb" "$work/packages/lumeroth.deb"
cp "$work/lumeroth-upgrade.deb" "$work/packages/lumeroth-upgrade.deb"
truncate -s 64M "$work/packages.img"
mke2fs -q -t ext4 -L packages -d "$work/packages" "$work/packages.img"

timeout 1200 python3 "$here/booted_scenario.py" --work "$work" --base "$base" \
  --decoder "$decoder" --version "$version"
