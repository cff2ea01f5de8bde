#!/usr/bin/env bash
# Installs the Debian packages that Velmorix needs to build, run and test, when missing.
# xserver-xephyr: an X server whose screen can grow (Xvfb's cannot), for the end-to-end test
# of a screen that changes size.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev libxext-dev libxfixes-dev
  libgtest-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ocr-b
  xvfb xdotool xclip x11-apps x11-xserver-utils imagemagick scrot
  xserver-xephyr
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
