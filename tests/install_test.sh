#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a desktop finds the program there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/engbldr" ] || fail "no program in bin"
[ -x "$prefix/bin/engbldr-desktop" ] || fail "no desktop launcher in bin"
entry="$prefix/share/applications/example.tarnil.engbldr.desktop"
[ -f "$entry" ] || fail "no desktop entry in share/applications"
[ -f "$prefix/share/icons/hicolor/scalable/apps/engbldr.svg" ] || fail "no icon in the icon theme"
grep -qx "Icon=engbldr" "$entry" || fail "the entry does not name the icon"
grep -qx "Exec=$prefix/bin/engbldr-desktop" "$entry" || fail "the entry does not start the launcher"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi

# The launcher makes the program's own folder under the home directory and starts there.
home=$(mktemp -d)
fake="$prefix/bin/engbldr"
printf '#!/bin/sh\npwd > "%s/started-in"\n' "$home" > "$fake"
HOME="$home" "$prefix/bin/engbldr-desktop"
[ "$(cat "$home/started-in")" = "$home/TarnilEngineBuilder" ] || fail "not started in its folder"
rm -rf "$home"
echo "install layout ok"
