#!/usr/bin/env bash
# Installs the Debian packages that Velmorix needs to build, run and test, when missing.
# xserver-xephyr: an X server whose screen can grow (Xvfb's cannot), for the end-to-end test
# of a screen that changes size.
# The Windows program: g++-mingw-w64-x86-64 builds Velmorix.exe, googletest gives the sources
# its tests are built from, wine and wine64 run them, fonts-wine has Wine's own fonts (the
# title bar's buttons).
# libx11-xcb-dev: the tick asks the pointer and the keyboard in one trip to the X server.
# openbox: a real window manager for the end-to-end test of a capture on a desktop as users
# have it (frames, placement, focus, stacking).
# The release files (`--target package`) and their tests: dpkg-dev's dpkg-shlibdeps finds the
# Debian package's dependencies, nsis's makensis builds the Windows installer, cmark-gfm turns
# the Japanese guide into the HTML page the packages carry; lintian, desktop-file-utils
# (desktop-file-validate) and appstream (appstreamcli) check the Debian package, libglib2.0-bin's
# gio starts its menu entry as a desktop does, file tells what a built file is, unzip opens the
# Windows zip, liblnk-utils (lnkinfo) reads the installer's Start-menu shortcut.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev libx11-xcb-dev libxext-dev libxfixes-dev
  libgtest-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-ocr-b
  xvfb xdotool xclip x11-apps x11-xserver-utils imagemagick scrot
  xserver-xephyr openbox
  g++-mingw-w64-x86-64 googletest wine wine64 fonts-wine
  dpkg-dev nsis cmark-gfm lintian desktop-file-utils appstream libglib2.0-bin file unzip liblnk-utils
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
# Another apt or dpkg run (unattended upgrades, say) holds the lock for a while: wait for it
# instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
