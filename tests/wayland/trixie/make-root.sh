#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root for the tests that run the program on trixie's desktops
# (../plasma6, ../gnome48): debootstrap from Debian's archive, then the packages a list file
# names, and the program's Debian package, installed with apt so that its dependencies come
# from trixie (Qt 6.8). Run as root; takes a few minutes and one to two GB.
#
# usage: make-root.sh ROOT PACKAGE.deb PACKAGE_LIST
#   ROOT must not exist yet, or be an empty folder.
#   PACKAGE_LIST names Debian packages, any number a line; "#" starts a comment (why each is
#   there).
#   VELMORIX_DEBIAN_MIRROR names another mirror of Debian's archive (default deb.debian.org).
#
# In the root afterwards: the user velmorix-test, the one the sessions run as.
# Nothing stays mounted when the script ends, however it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/root-mounts.sh"

die() {
  echo "make-root: $*" >&2
  exit 1
}

usage="usage: make-root.sh ROOT PACKAGE.deb PACKAGE_LIST"
root=${1:?$usage}
package=${2:?$usage}
package_list=${3:?$usage}
mirror=${VELMORIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap, chroot, mounts)"
[[ -f $package ]] || die "no package $package"
[[ -f $package_list ]] || die "no package list $package_list"
command -v debootstrap >/dev/null || die "debootstrap is missing (Debian package debootstrap)"
if [[ -e $root ]]; then
  [[ -d $root && -z $(ls -A "$root") ]] || die "$root exists and is not empty"
fi

# Only names as Debian spells them reach apt: no option or path can come in through the list.
packages=()
for name in $(sed 's/#.*//' "$package_list"); do
  [[ $name =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || die "$package_list: not a package name: $name"
  packages+=("$name")
done
[[ ${#packages[@]} -gt 0 ]] || die "$package_list names no package"

mkdir -p "$root"
root=$(readlink -f -- "$root")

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
in_root apt-get install -y -q --no-install-recommends -- "${packages[@]}" >>"$root/tmp/apt.log" 2>&1 \
  || { tail -n 40 "$root/tmp/apt.log" >&2; die "apt-get install failed"; }

echo "make-root: installing $(basename "$package") with apt"
cp -- "$package" "$root/tmp/velmorix.deb"
in_root apt-get install -y -q "/tmp/velmorix.deb" >>"$root/tmp/apt.log" 2>&1 \
  || { tail -n 40 "$root/tmp/apt.log" >&2; die "the program's package did not install"; }
in_root apt-get clean

in_root useradd --create-home --shell /bin/bash velmorix-test 2>/dev/null || in_root id velmorix-test >/dev/null
echo "make-root: done: Qt $(in_root dpkg-query -W -f '${Version}' libqt6core6t64)"
