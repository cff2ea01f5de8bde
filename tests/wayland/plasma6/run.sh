#!/usr/bin/env bash
# The program on KDE Plasma 6, end to end: a Debian 13 root made afresh (../trixie/make-root.sh) with
# KWin 6.3, the GlobalShortcuts portal and the program's Debian package from BUILD_DIR; the
# Wayland test tools built in it; then, in headless KWin 6 sessions in it (session.sh), the
# checks of checks.sh: one whole session, and a few more where the session's first input device
# comes and goes while several copies of the program run (a fault of Qt 6.8's X11 input code
# that shows only now and then: each copy is one more chance to meet it). Run as root; needs
# debootstrap and Debian's archive; about 1.5 GB while it runs.
#
# usage: run.sh BUILD_DIR [--root DIR] [--keep-root] [--plug-sessions N] [--copies N]
#   BUILD_DIR        a built tree of the default preset (its CPackConfig.cmake makes the package)
#   --root DIR       where the root goes (default BUILD_DIR/plasma6-root); made afresh each run
#   --keep-root      leaves the root in place afterwards (to look around: chroot DIR)
#   --plug-sessions  how many sessions only plug a device in (default 4)
#   --copies         how many copies of the program run in each of them (default 4)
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
plug_sessions=4
copies=4
while [[ $# -gt 0 ]]; do
  case $1 in
    --root) root=$2; shift 2 ;;
    --keep-root) keep_root=1; shift ;;
    --plug-sessions) plug_sessions=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    -*) echo "run: unknown option $1" >&2; exit 2 ;;
    *) [[ -z $build ]] || { echo "run: one build folder only" >&2; exit 2; }; build=$1; shift ;;
  esac
done
[[ -n $build && -f $build/CPackConfig.cmake ]] || { echo "usage: run.sh BUILD_DIR (a configured and built tree)" >&2; exit 2; }
build=$(cd "$build" && pwd)
root=${root:-$build/plasma6-root}
root_test_name=plasma6
root_test_begin

seconds() { date +%s; }
started=$(seconds)

root_test_package || exit
root_test_make_root "a Debian 13 root with KWin 6.3 and the program installed by apt (its dependencies from trixie)" \
  "$here/packages" || exit
# KF6's service cache grants a desktop entry's interfaces only to entries that a menu file takes
# in; a Plasma desktop brings that file, this root has no Plasma desktop.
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
echo "run: KWin $(chroot "$root" dpkg-query -W -f '${Version}' kwin-wayland)"
setup_done=$(seconds)

# The test's own files in the root, the tools built there.
test_dir=/opt/velmorix-test
mkdir -p "$root$test_dir/wayland/plasma6" "$root$test_dir/tools"
cp -- "$wayland_sources/test-window.c" "$wayland_sources/fake-input.c" "$wayland_sources/input-commands.h" \
  "$root$test_dir/wayland/"
cp -- "$here"/*.sh "$root$test_dir/wayland/plasma6/"
mount_root "$root" || { echo "FAIL: the root cannot be mounted"; failed=$((failed + 1)); exit; }
check "the Wayland test tools build in the root (trixie's Wayland libraries)" \
  chroot "$root" "$test_dir/wayland/plasma6/build-tools.sh" "$test_dir/wayland" "$test_dir/tools" || exit
# The Wayland clipboard's own tests, when the build has them: they run in the whole session.
clipboard_tests=$build/tests/qt/velmorix_wayland_clipboard_tests
if [[ -x $clipboard_tests ]]; then
  cp -- "$clipboard_tests" "$root$test_dir/tools/"
else
  echo "run: $clipboard_tests is not built; the clipboard's own tests are left out"
fi
# A copy of the fake-input tool that no desktop entry names.
cp -- "$root$test_dir/tools/velmorix-fake-input" "$root$test_dir/tools/unlisted-fake-input"

# One session in the root, its checks' lines counted into this run's.
session() { # description, then checks.sh's arguments
  local what=$1
  shift
  root_test_session "$what" chroot "$root" "$test_dir/wayland/plasma6/session.sh" \
    --allow-wayland "$test_dir/tools/velmorix-fake-input=org_kde_kwin_fake_input" -- \
    "$test_dir/wayland/plasma6/checks.sh" "$@"
}

session "the whole session" all "$test_dir/tools" "$test_dir/tools/unlisted-fake-input"
for try in $(seq 1 "$plug_sessions"); do
  session "an input device comes and goes while $copies copies of the program run, session $try of $plug_sessions" \
    plug "$test_dir/tools" "$copies"
done
ended=$(seconds)
echo "run: set-up $((setup_done - started)) s, sessions $((ended - setup_done)) s"
