#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root with KDE Plasma 6's compositor in it, for the Plasma 6 tests:
# debootstrap from Debian's archive, then KWin 6.3 with XWayland, the session bus, the
# GlobalShortcuts portal, the clipboard tools, what the Wayland test tools are built from, and
# the program's Debian package, installed with apt so that its dependencies come from trixie
# (Qt 6.8). Run as root; takes a few minutes and about 1.5 GB.
#
# usage: make-root.sh ROOT PACKAGE.deb
#   ROOT must not exist yet, or be an empty folder.
#   VELMORIX_DEBIAN_MIRROR names another mirror of Debian's archive (default deb.debian.org).
#
# In the root afterwards: the user velmorix-test, and /etc/xdg/menus/applications.menu (KF6's
# service cache grants a desktop entry's interfaces only to entries that a menu file takes in,
# and a Plasma desktop brings that file; this root has no Plasma desktop).
# Nothing stays mounted when the script ends, however it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/root-mounts.sh"

die() {
  echo "make-root: $*" >&2
  exit 1
}

root=${1:?usage: make-root.sh ROOT PACKAGE.deb}
package=${2:?usage: make-root.sh ROOT PACKAGE.deb}
mirror=${VELMORIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap, chroot, mounts)"
[[ -f $package ]] || die "no package $package"
command -v debootstrap >/dev/null || die "debootstrap is missing (Debian package debootstrap)"
if [[ -e $root ]]; then
  [[ -d $root && -z $(ls -A "$root") ]] || die "$root exists and is not empty"
fi
mkdir -p "$root"
root=$(readlink -f -- "$root")

# What the tests run in the root, and why each is there.
packages=(
  kwin-wayland              # KWin 6.3, run headless (--virtual)
  xwayland                  # the program's window is an X11 window
  dbus-daemon               # dbus-run-session: the session's own bus
  dbus-bin                  # dbus-monitor, dbus-send, dbus-update-activation-environment
  kglobalacceld             # the global shortcuts, loaded by KWin 6
  xdg-desktop-portal        # the portals' front end, with GlobalShortcuts
  xdg-desktop-portal-kde    # Plasma's GlobalShortcuts behind it
  qt6-wayland               # xdg-desktop-portal-kde is a Wayland client
  libkf6service-bin         # kbuildsycoca6: the desktop entries KWin reads its grants from
  wl-clipboard              # wl-copy, wl-paste: the clipboard as a native application has it
  x11-utils                 # xwininfo, xprop: the program's X11 window
  gcc libc6-dev libwayland-dev wayland-protocols plasma-wayland-protocols  # the test tools
)

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  unmount_root "$root" || status=1
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "make-root: debootstrap trixie into $root"
debootstrap --variant=minbase trixie "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
  || { tail -n 30 "$root.debootstrap.log" >&2; die "debootstrap failed (log: $root.debootstrap.log)"; }
rm -f "$root.debootstrap.log"

# dpkg without a disk sync after each file: the root is thrown away after the run.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/velmorix-unsafe-io"
# No documentation or manual pages: nobody reads them here.
cat >"$root/etc/dpkg/dpkg.cfg.d/velmorix-no-docs" <<'DPKG'
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/locale/*
path-include=/usr/share/locale/ja/*
DPKG
# Services are not started inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount_root "$root"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

echo "make-root: apt-get install (${#packages[@]} packages and what they need)"
in_root apt-get update -q >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log" >&2; die "apt-get update failed"; }
in_root apt-get install -y -q --no-install-recommends "${packages[@]}" >>"$root/tmp/apt.log" 2>&1 \
  || { tail -n 40 "$root/tmp/apt.log" >&2; die "apt-get install failed"; }

echo "make-root: installing $(basename "$package") with apt"
cp -- "$package" "$root/tmp/velmorix.deb"
in_root apt-get install -y -q "/tmp/velmorix.deb" >>"$root/tmp/apt.log" 2>&1 \
  || { tail -n 40 "$root/tmp/apt.log" >&2; die "the program's package did not install"; }
in_root apt-get clean

in_root useradd --create-home --shell /bin/bash velmorix-test 2>/dev/null || in_root id velmorix-test >/dev/null
mkdir -p "$root/etc/xdg/menus"
cat >"$root/etc/xdg/menus/applications.menu" <<'MENU'
<!-- Every desktop entry, in one menu: what KF6's service cache needs to take the entries in. -->
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
MENU
echo "make-root: done: KWin $(in_root dpkg-query -W -f '${Version}' kwin-wayland), Qt $(in_root dpkg-query -W -f '${Version}' libqt6core6t64)"
