#!/usr/bin/env bash
# Runs the Wayland clipboard's tests in a KWin session of their own: a virtual KWin
# (kwin_wayland --virtual: no screen, no GPU), in a D-Bus session of its own, with a runtime
# folder of its own, and the tests as the session's program: KWin gives them WAYLAND_DISPLAY and
# ends when they end.
#
# Usage: check-with-kwin.sh TEST_PROGRAM [TEST_ARGUMENTS...]
#   e.g.  platform/qt/wayland/check-with-kwin.sh build/default/tests/qt/velmorix_wayland_clipboard_tests
# KWin refuses to run as root: run as root, the session belongs to an ordinary user,
# VELMORIX_KWIN_USER (velmorix-dev when unset, made when missing); run as an ordinary user, to
# that user. VELMORIX_CHECK_TIME_LIMIT (seconds, 600 when unset) ends a session that hangs.
# Exits with the tests' status; 2 when the session could not be run.
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
program=$(realpath "$1")
shift
[ -x "$program" ] || { echo "check-with-kwin: $program is not a program" >&2; exit 2; }
kwin=$(command -v kwin_wayland || true)
[ -n "$kwin" ] || { echo "check-with-kwin: no kwin_wayland (Debian: kwin-wayland)" >&2; exit 2; }
command -v dbus-run-session >/dev/null || { echo "check-with-kwin: no dbus-run-session (Debian: dbus)" >&2; exit 2; }

if [ "$(id -u)" -eq 0 ]; then
  user=${VELMORIX_KWIN_USER:-velmorix-dev}
  id "$user" >/dev/null 2>&1 || useradd --create-home "$user"
else
  user=$(id -un)
fi
home=$(getent passwd "$user" | cut -d: -f6)

folder=$(mktemp -d /tmp/velmorix-clipboard-kwin.XXXXXX)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/bin" "$folder/runtime"
chmod 0700 "$folder/runtime"
# The packaged kwin_wayland carries a file capability (cap_sys_resource) that a container may not
# grant, and then it does not start at all; a copy made with cp carries none.
cp "$kwin" "$folder/bin/kwin_wayland"
cp "$program" "$folder/bin/tests"
# The session's program: the tests, their output and status kept apart from KWin's for this script.
{
  echo '#!/bin/sh'
  printf '%q ' "$folder/bin/tests" "$@"
  printf '>%q 2>&1\n' "$folder/tests.log"
  printf 'echo $? >%q\n' "$folder/status"
} >"$folder/session.sh"
chmod 0755 "$folder/session.sh"
# The session's bus keeps its socket in the runtime folder, not in /tmp: it goes with the folder
# whatever ends the bus.
printf '#!/bin/sh\nexec dbus-daemon "--address=unix:path=%s/runtime/bus" "$@"\n' "$folder" >"$folder/bin/session-bus"
chmod 0755 "$folder/bin/session-bus"
[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$folder"

# The test command's marker stays (scripts/test-velmorix.sh looks for processes left behind).
session=(env -i "HOME=$home" "USER=$user" "LOGNAME=$user" "PATH=/usr/local/bin:/usr/bin:/bin"
  "XDG_RUNTIME_DIR=$folder/runtime" "LANG=C.UTF-8" ${VELMORIX_TEST_RUN:+"VELMORIX_TEST_RUN=$VELMORIX_TEST_RUN"}
  dbus-run-session "--dbus-daemon=$folder/bin/session-bus" -- "$folder/bin/kwin_wayland" --virtual --width 1280 --height 1024
  --no-lockscreen --no-global-shortcuts --no-kactivities
  --socket velmorix-clipboard --exit-with-session "$folder/session.sh")
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(runuser -u "$user" --)
session=("${as_user[@]}" "${session[@]}")

# Asked as the session's user with its runtime folder: without one, KWin's Qt would make a
# stand-in folder in /tmp and leave it there.
kwin_version=$("${as_user[@]}" env "XDG_RUNTIME_DIR=$folder/runtime" "$folder/bin/kwin_wayland" --version 2>/dev/null | awk '{print $2}')
echo "check-with-kwin: KWin $kwin_version as $user, the tests as its session"
limit=${VELMORIX_CHECK_TIME_LIMIT:-600}
timeout --kill-after=10 "$limit" "${session[@]}" >"$folder/kwin.log" 2>&1 &
wait $! || true
if [ ! -f "$folder/status" ]; then
  echo "check-with-kwin: the tests did not finish in the KWin session (time limit $limit s)" >&2
  echo "--- the tests' output:" >&2
  cat "$folder/tests.log" >&2 2>/dev/null || true
  echo "--- the session's output:" >&2
  tail -n 40 "$folder/kwin.log" >&2
  exit 2
fi
cat "$folder/tests.log"
exit "$(cat "$folder/status")"
