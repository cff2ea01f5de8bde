#!/usr/bin/env bash
# The program's end-to-end test in a headless KWin Wayland session: installs the program from a
# build folder into a temporary prefix (so that KWin finds its desktop entry and grants it the
# screen) and copies the test binary and the tools beside it (VELMORIX_TEST_TOOLS), then runs
# the test binary as the session's command, with the fake-input tool and the ScreenShot2 tool
# allowed by desktop entries of their own. Prints the test's output.
#
# usage: run-velmorix-kwin.sh BUILD_DIR TOOLS_DIR TEST_BINARY [GTEST_OPTIONS...]
#   TOOLS_DIR holds velmorix-test-window, velmorix-fake-input and velmorix-screenshot2-call.
# Exit code: the test's; 77 when the session cannot be had here (no KWin, no XWayland).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 3 ]] || { sed -n '2,10s/^# \{0,1\}//p' "$0" >&2; exit 2; }
build=$1
tools=$(cd "$2" && pwd)
test_binary=$(readlink -f -- "$3")
shift 3

for tool in kwin_wayland Xwayland dbus-run-session wl-paste; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see packages.txt)"; exit 77; }
done

# shellcheck source=session-files.sh
source "$here/session-files.sh"
install_program "$build"
copy_for_session "$prefix/test-tools" "$test_binary" \
  "$tools/velmorix-test-window" "$tools/velmorix-fake-input" "$tools/velmorix-screenshot2-call"
tools=$prefix/test-tools

status=0
VELMORIX_PREFIX=$prefix VELMORIX_TEST_TOOLS=$tools "$here/kwin-session.sh" --prefix "$prefix" \
  --allow-wayland "$tools/velmorix-fake-input=org_kde_kwin_fake_input" \
  --allow-dbus "$tools/velmorix-screenshot2-call=org.kde.KWin.ScreenShot2" \
  -- "$tools/$(basename -- "$test_binary")" "$@" || status=$?
exit "$status"
