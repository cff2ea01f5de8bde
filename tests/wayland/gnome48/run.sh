#!/usr/bin/env bash
# The program on GNOME 48, end to end: a Debian 13 root made afresh (../trixie/make-root.sh)
# with mutter 48, XWayland, PipeWire, WirePlumber, dconf and the program's Debian package from
# BUILD_DIR; the test tools built in it (build-tools.sh); then the checks of checks.sh in a
# headless mutter 48 session in it (../gnome/mutter-session.sh, the same runner as the
# mutter 43 tests). Run as root; needs debootstrap and Debian's archive; about 1 GB while it
# runs.
#
# usage: run.sh BUILD_DIR [--root DIR] [--keep-root]
#   BUILD_DIR    a built tree of the default preset (its CPackConfig.cmake makes the package)
#   --root DIR   where the root goes (default BUILD_DIR/gnome48-root); made afresh each run
#   --keep-root  leaves the root in place afterwards (to look around: chroot DIR)
#
# Prints PASS/FAIL lines and, last, "N passed, N failed"; exit code 0 only when all passed.
# Whatever happens, nothing stays mounted and, without --keep-root, the root is removed
# (../trixie/run-common.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wayland_sources=$(cd "$here/.." && pwd)
source "$wayland_sources/trixie/run-common.sh"

build=""
root=""
keep_root=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --root) root=$2; shift 2 ;;
    --keep-root) keep_root=1; shift ;;
    -*) echo "run: unknown option $1" >&2; exit 2 ;;
    *) [[ -z $build ]] || { echo "run: one build folder only" >&2; exit 2; }; build=$1; shift ;;
  esac
done
[[ -n $build && -f $build/CPackConfig.cmake ]] || { echo "usage: run.sh BUILD_DIR (a configured and built tree)" >&2; exit 2; }
build=$(cd "$build" && pwd)
root=${root:-$build/gnome48-root}
root_test_name=gnome48
root_test_begin

seconds() { date +%s; }
started=$(seconds)

root_test_package || exit
root_test_make_root "a Debian 13 root with mutter 48 and the program installed by apt (its dependencies from trixie)" \
  "$here/packages" || exit
echo "run: mutter $(chroot "$root" dpkg-query -W -f '${Version}' mutter)"
setup_done=$(seconds)

# The test's own files in the root, the tools built there.
test_dir=/opt/velmorix-test
mkdir -p "$root$test_dir/wayland/gnome" "$root$test_dir/wayland/gnome48" "$root$test_dir/tools"
cp -- "$wayland_sources/test-window.c" "$wayland_sources/gnome/remote-input.c" "$root$test_dir/wayland/"
# remote-input.c includes the input tools' command language from the folder above its own.
cp -- "$wayland_sources/input-commands.h" "$root$test_dir/"
cp -- "$wayland_sources/session-common.sh" "$root$test_dir/wayland/"
cp -- "$wayland_sources/gnome/mutter-session.sh" "$root$test_dir/wayland/gnome/"
cp -- "$here/checks.sh" "$here/build-tools.sh" "$root$test_dir/wayland/gnome48/"
cp -- "$here/bmp-check.py" "$root$test_dir/tools/"
mount_root "$root" || { echo "FAIL: the root cannot be mounted"; failed=$((failed + 1)); exit; }
check "the test tools build in the root (trixie's Wayland and GLib libraries)" \
  chroot "$root" "$test_dir/wayland/gnome48/build-tools.sh" "$test_dir/wayland" "$test_dir/tools" || exit

root_test_session "a headless mutter 48 session" chroot "$root" "$test_dir/wayland/gnome/mutter-session.sh" -- \
  "$test_dir/wayland/gnome48/checks.sh" "$test_dir/tools"
ended=$(seconds)
echo "run: set-up $((setup_done - started)) s, session $((ended - setup_done)) s"
