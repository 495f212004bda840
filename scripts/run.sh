#!/usr/bin/env bash
# Starts the program in its workspace folder, under a virtual display when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
workspace="$root/workspace"
mkdir -p "$workspace"
cd "$workspace"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X display (xvfb-run)."
  exec xvfb-run -a "$build/src/engbldr"
fi
exec "$build/src/engbldr"
