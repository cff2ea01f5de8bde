#!/usr/bin/env bash
# The README's two commands on a fresh Debian machine, as far as installing goes: the run
# command installs what building and running the Linux program needs and none of the test
# tools (Wine, mingw-w64, NSIS, lintian, Xephyr stay off a user's desktop machine); the test
# command installs all of it. The machine is played by stand-ins on PATH: dpkg-query finds no
# package installed, apt-get writes down what it is asked to install, and cmake ends the
# command right after the installing.
#
#   check-dependency-sets.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?the source folder}" && pwd)
source "$(dirname "$0")/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
echo "dpkg-query: no packages found matching $*" >&2
exit 1
STUB
cat >"$scratch/bin/apt-get" <<'STUB'
#!/bin/sh
# Writes down the packages of an install, one a line.
for argument; do
  [ "$install" = 1 ] && case "$argument" in -*) ;; *) echo "$argument" >>"$APT_LOG" ;; esac
  [ "$argument" = install ] && install=1
done
exit 0
STUB
cat >"$scratch/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
cat >"$scratch/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake: the check ends the command here" >&2
exit 3
STUB
chmod +x "$scratch/bin/"*

# installed_by COMMAND: the packages the command asks apt-get to install, sorted.
installed_by() {
  local log="$scratch/apt-$1.log"
  : >"$log"
  APT_LOG="$log" PATH="$scratch/bin:$PATH" "$source_dir/scripts/$1" >/dev/null 2>&1 && fail "$1 went on past cmake"
  LC_ALL=C sort -u "$log"
}
run_set=$(installed_by run-velmorix.sh)
test_set=$(installed_by test-velmorix.sh)

# What the run command needs: the build, Qt and X11, the window's fonts, the demo's tools.
for package in build-essential cmake ninja-build qt6-base-dev libx11-dev libxfixes-dev libxtst-dev \
               fonts-ipafont-gothic fonts-ocr-b xvfb xdotool imagemagick; do
  grep -qx "$package" <<<"$run_set" || fail "the run command does not install $package:
$run_set"
done
# What only the tests need.
for package in wine wine64 fonts-wine g++-mingw-w64-x86-64 googletest nsis lintian xserver-xephyr openbox libgtk-3-dev \
               libgtest-dev libbenchmark-dev xclip libxres-dev dpkg-dev appstream liblnk-utils clang-14 libclang-rt-14-dev; do
  ! grep -qx "$package" <<<"$run_set" || fail "the run command installs $package, which only the tests need"
  grep -qx "$package" <<<"$test_set" || fail "the test command does not install $package"
done
# The test command installs the run set too.
missing=$(LC_ALL=C comm -23 <(echo "$run_set") <(echo "$test_set"))
same "the run command's packages that the test command leaves out" "" "$missing"
echo "dependency sets: passed"
