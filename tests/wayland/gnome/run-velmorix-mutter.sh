#!/usr/bin/env bash
# The program's end-to-end test in a headless GNOME (mutter) session: installs the program from a
# build folder into a temporary prefix, then runs the test binary as the session's command.
# Prints the test's output.
#
# usage: run-velmorix-mutter.sh BUILD_DIR TEST_BINARY [GTEST_OPTIONS...]
# Exit code: the test's; 77 when the session cannot be had here (no mutter, no XWayland).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 2 ]] || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
build=$1
test_binary=$(readlink -f -- "$2")
shift 2

for tool in mutter Xwayland pipewire wireplumber dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done

# shellcheck source=../install-program.sh
source "$here/../install-program.sh"
install_program "$build"

status=0
VELMORIX_PREFIX=$prefix "$here/mutter-session.sh" --prefix "$prefix" -- "$test_binary" "$@" || status=$?
exit "$status"
