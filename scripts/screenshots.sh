#!/usr/bin/env bash
# Makes the README's pictures of the main window again, under a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/screenshots" "$root/docs/screenshots"
