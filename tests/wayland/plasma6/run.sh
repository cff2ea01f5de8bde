#!/usr/bin/env bash
# The program on KDE Plasma 6, end to end: a Debian 13 root made afresh (make-root.sh) with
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
# Whatever happens, nothing stays mounted and, without --keep-root, the root is removed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wayland_sources=$(cd "$here/.." && pwd)
source "$here/root-mounts.sh"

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
[[ $(id -u) -eq 0 ]] || { echo "run: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }

passed=0
failed=0
check() { # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
    return 1
  fi
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-plasma6.XXXXXX")
remove_root() {
  unmount_root "$root" || return 1
  # Only the root's own files: nothing that might still be mounted below it is crossed.
  rm -rf --one-file-system -- "$root" "$root.debootstrap.log"
}
finish() {
  trap - EXIT INT TERM HUP
  unmount_root "$root" || { echo "FAIL: $root is still mounted"; failed=$((failed + 1)); }
  if [[ $keep_root -eq 1 ]]; then
    echo "run: the root stays in $root"
  else
    remove_root || true
  fi
  rm -rf -- "$scratch"
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit
}
trap finish EXIT
trap 'echo "run: interrupted"; failed=$((failed + 1)); exit 130' INT TERM HUP

seconds() { date +%s; }
started=$(seconds)

# The program's package, made apart from BUILD_DIR's own (another test may be making that).
package_log=$scratch/cpack.log
make_package() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$package_log" 2>&1 || { cat "$package_log"; return 1; }
  package=$(ls "$scratch"/package/velmorix_*_amd64.deb 2>/dev/null | head -n 1)
  [[ -n $package ]]
}
check "the program's Debian package is made from $build" make_package || exit

# A fresh root; a left-over of an earlier run goes first.
if [[ -e $root ]]; then
  remove_root || { echo "run: cannot remove the old $root" >&2; failed=$((failed + 1)); exit; }
fi
check "a Debian 13 root with KWin 6.3 and the program installed by apt (its dependencies from trixie)" \
  "$here/make-root.sh" "$root" "$package" || exit
setup_done=$(seconds)

# The test's own files in the root, the tools built there.
test_dir=/opt/velmorix-test
mkdir -p "$root$test_dir/wayland/plasma6" "$root$test_dir/tools"
cp -- "$wayland_sources/test-window.c" "$wayland_sources/fake-input.c" "$root$test_dir/wayland/"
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

# One session: its checks' lines, with their own total counted into this run's.
session() { # description, then checks.sh's arguments
  local what=$1 out=$scratch/session.out status=0 line counts
  shift
  echo "--- $what"
  chroot "$root" "$test_dir/wayland/plasma6/session.sh" \
    --allow-wayland "$test_dir/tools/velmorix-fake-input=org_kde_kwin_fake_input" -- \
    "$test_dir/wayland/plasma6/checks.sh" "$@" >"$out" 2>&1 || status=$?
  counts=""
  while IFS= read -r line; do
    if [[ $line =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
      counts=$line
      passed=$((passed + BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[2]))
      echo "    (this session: $line)"
    else
      echo "$line"
    fi
  done <"$out"
  if [[ -z $counts ]]; then
    echo "FAIL: $what: the session did not run its checks (status $status)"
    failed=$((failed + 1))
  elif [[ $status -ne 0 && $counts == *" 0 failed" ]]; then
    echo "FAIL: $what: the session ended with status $status (its processes or folder not cleaned away)"
    failed=$((failed + 1))
  fi
}

session "the whole session" all "$test_dir/tools" "$test_dir/tools/unlisted-fake-input"
for try in $(seq 1 "$plug_sessions"); do
  session "an input device comes and goes while $copies copies of the program run, session $try of $plug_sessions" \
    plug "$test_dir/tools" "$copies"
done
ended=$(seconds)
echo "run: set-up $((setup_done - started)) s, sessions $((ended - setup_done)) s"
