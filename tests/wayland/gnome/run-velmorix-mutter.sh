#!/usr/bin/env bash
# The program's end-to-end test in a headless GNOME (mutter) session: installs the program from a
# build folder into a temporary prefix and copies the test binary and the tools beside it
# (VELMORIX_TEST_TOOLS), then runs the test binary as the session's command. Prints the test's
# output.
#
# usage: run-velmorix-mutter.sh BUILD_DIR TEST_WINDOW REMOTE_INPUT SCREENCAST_FRAME TEST_BINARY [GTEST_OPTIONS...]
#   the tools velmorix-test-window, velmorix-remote-input and velmorix-screencast-frame
# Exit code: the test's; 77 when the session cannot be had here (no mutter, no XWayland).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 5 ]] || { sed -n '2,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }
build=$1
session_tools=("$2" "$3" "$4")
test_binary=$(readlink -f -- "$5")
shift 5

for tool in mutter Xwayland pipewire wireplumber dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done

# shellcheck source=../session-files.sh
source "$here/../session-files.sh"
install_program "$build"
tools=$prefix/test-tools
copy_for_session "$tools" "$test_binary" "${session_tools[@]}"

status=0
VELMORIX_PREFIX=$prefix VELMORIX_TEST_TOOLS=$tools "$here/mutter-session.sh" --prefix "$prefix" -- \
  "$tools/$(basename -- "$test_binary")" "$@" || status=$?
exit "$status"
