#!/usr/bin/env bash
# The .deb package of a build: its dependencies come from dpkg-shlibdeps, it holds the programs
# with the font beside them, their links in bin, the desktop entry and the icon theme's
# pictures, and the programs it holds run from where it puts them.
#   packaging/deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/lumeroth_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libpng16-16 libncursesw6 libc6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
for path in usr/lib/lumeroth/lumeroth usr/lib/lumeroth/lumeroth-console \
  usr/lib/lumeroth/lumeroth-font usr/lib/lumeroth/lumeroth-wire usr/lib/lumeroth/font.dat \
  usr/share/applications/lumeroth.desktop usr/share/icons/hicolor/16x16/apps/lumeroth.png \
  usr/share/icons/hicolor/32x32/apps/lumeroth.png; do
  [ -f "$work/root/$path" ] || fail "no $path"
done
for program in lumeroth lumeroth-console lumeroth-font lumeroth-wire; do
  [ "$(readlink "$work/root/usr/bin/$program")" = "../lib/lumeroth/$program" ] ||
    fail "usr/bin/$program is not a link into usr/lib/lumeroth"
done
for path in usr/share/man/man1/lumeroth.1 usr/share/man/man1/lumeroth-console.1 \
  usr/share/man/man1/lumeroth-font.1 usr/lib/modules-load.d/lumeroth.conf \
  usr/share/doc/lumeroth/copyright etc/default/lumeroth; do
  [ -f "$work/root/$path" ] || fail "no $path"
done

# The service's settings: a conffile, read by the unit without a shell, its one setting empty.
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/default/lumeroth ] || fail "conffiles"
grep -qx 'LUMEROTH_OPTS=""' "$work/root/etc/default/lumeroth" || fail "/etc/default/lumeroth"
unit=$work/root/usr/lib/systemd/system/lumeroth.service
grep -qx 'EnvironmentFile=-/etc/default/lumeroth' "$unit" || fail "the unit reads no settings"
grep -qx 'ExecStart=/usr/bin/lumeroth-console --port hardware $LUMEROTH_OPTS' "$unit" ||
  fail "the unit does not pass LUMEROTH_OPTS as separate words"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no $script"
  sh -n "$work/control/$script" || fail "$script: not a shell script"
done
grep -q 'deb-systemd-invoke stop lumeroth.service' "$work/control/prerm" || fail "prerm stops nothing"
grep -q 'deb-systemd-invoke try-restart' "$work/control/postinst" || fail "postinst restarts nothing"
head -n 1 "$work/root/usr/share/doc/lumeroth/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$work/root/usr/share/doc/lumeroth/copyright" || fail "copyright: no MIT"

grep -qx 'Exec=lumeroth' "$work/root/usr/share/applications/lumeroth.desktop" ||
  fail "the desktop entry does not start lumeroth"

# Run from the package's folders: the font is found beside the program, one frame is drawn.
[ "$("$work/root/usr/bin/lumeroth" --version)" = "lumeroth 1.0.0" ] || fail "--version"
mkdir -m 700 "$work/run"
XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen timeout 60 \
  "$work/root/usr/bin/lumeroth" --port virtual --ticks 1 --pbm "$work/screen.pbm" \
  2>"$work/run.log" || { cat "$work/run.log" >&2; fail "the packaged lumeroth failed"; }
if grep -q 'font.dat' "$work/run.log"; then cat "$work/run.log" >&2; fail "font.dat not found"; fi
[ -s "$work/screen.pbm" ] || fail "no picture"
echo "deb: $(basename "$deb") ($(du -k "$deb" | cut -f1) kB), Depends: $depends"
