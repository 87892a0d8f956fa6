#!/usr/bin/env bash
# The desktop program's cost at 1 Hz, by the operating system's accounting over a minute: with
# the tray icon only, then with the virtual display's window as well, each on a desktop of its
# own with a tray host.
#   bench/desktop_usage.sh [BUILD_DIR [SECONDS]]     default build/release, 60
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-60}
scripts/with-tray-desktop "$build/bin/desktop_usage" --seconds "$seconds"
scripts/with-tray-desktop "$build/bin/desktop_usage" --window --seconds "$seconds"
