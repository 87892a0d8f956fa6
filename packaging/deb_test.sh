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
