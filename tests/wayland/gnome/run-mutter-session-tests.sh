#!/usr/bin/env bash
# The program's mutter parts in a headless GNOME session (CTest mutter_session): copies the input
# tool and the test binary where the session's user can read them, then runs the test binary
# under the input tool, which first puts the pointer at (300, 200) and keeps its devices while
# the tests run. Prints the test's output.
#
# usage: run-mutter-session-tests.sh REMOTE_INPUT TEST_BINARY [GTEST_OPTIONS...]
# Exit code: the test's.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 2 ]] || { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }
remote_input=$1
test_binary=$2
shift 2

# shellcheck source=../session-files.sh
source "$here/../session-files.sh"
tools=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-session-tests.XXXXXX")
trap 'rm -rf -- "$tools"' EXIT
chmod 755 "$tools"
copy_for_session "$tools" "$remote_input" "$test_binary"
remote_input=$tools/$(basename -- "$remote_input")
test_binary=$tools/$(basename -- "$test_binary")

status=0
# The session runner clears the caller's Qt platform; the parts are tested on XWayland.
"$here/mutter-session.sh" -- env QT_QPA_PLATFORM=xcb VELMORIX_REMOTE_INPUT="$remote_input" \
  "$remote_input" move 300 200 ";" sleep 300 ";" run "$test_binary" "$@" || status=$?
exit "$status"
