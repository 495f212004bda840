#!/usr/bin/env bash
# Starts the program as a user does, in an empty folder, and checks that it paints its
# window: with every processor it may use, and with one only. A preloaded hook ends the
# program once the window is painted.
set -euo pipefail
program=$1
hook=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"

fail() { echo "FAIL: $*"; exit 1; }

# start NAME [WRAPPER...]: the program, started through the wrapper, must paint its window.
start() {
  local name=$1 report="$work/shown-$1"
  shift
  (cd "$work/folder" &&
    QT_QPA_PLATFORM=offscreen timeout 60 "$@" env ENGBLDR_SHOWN_REPORT="$report" \
      LD_PRELOAD="$hook" "$program") || fail "$name: the program ended with status $?"
  [ -s "$report" ] || fail "$name: the program ended without painting its window"
}

start "every processor"
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
start "one processor" taskset -c "${allowed%%[-,]*}"
echo "the window was painted in both starts"
