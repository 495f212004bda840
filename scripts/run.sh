#!/usr/bin/env bash
# Starts the program in its workspace folder with the demo engine running beside it.
# The workspace is seeded from examples/workspace on the first run and kept afterwards,
# so saved engines stay and the files the repository tracks never change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
workspace="${ENGBLDR_WORKSPACE:-$root/workspace}"

if [ ! -d "$workspace" ]; then
  echo "Creating the workspace $workspace from the sample in examples/workspace."
  mkdir -p "$(dirname "$workspace")"
  cp -R "$root/examples/workspace" "$workspace"
fi

"$build/demo/engbldr-demo-engine" --port 8642 &
demo=$!
trap 'kill "$demo" 2>/dev/null || true; wait "$demo" 2>/dev/null || true' EXIT

cd "$workspace"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X display (xvfb-run)."
  xvfb-run -a "$build/src/engbldr"
else
  "$build/src/engbldr"
fi
