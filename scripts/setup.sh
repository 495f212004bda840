#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its tools need, when missing
# (chromium: the tests compare what Read Form proposes with what a browser sends).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6network6 qt6-gtk-platformtheme
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev libgumbo-dev
  libcurl4-openssl-dev libfontconfig-dev
  xvfb xauth x11-utils imagemagick fonts-dejavu-core desktop-file-utils
  dpkg-dev file appstream curl groff-base bsdutils
  chromium
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
