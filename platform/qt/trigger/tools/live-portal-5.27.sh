#!/usr/bin/env bash
# The GlobalShortcuts portal's D-Bus side, live against Debian 12's xdg-desktop-portal 1.16 and
# xdg-desktop-portal-kde 5.27 in a headless KWin 5.27 session: the requests' Response signals
# come on the paths the probe subscribed to in advance, and BindShortcuts takes our a(sa{sv}).
# (Plasma 5.27's backend binds no lone Alt: this checks the protocol, not the key.)
#
# usage: live-portal-5.27.sh KWIN_SESSION_SH PROBE
# Run as root (the session runs as the user velmorix-dev). Prints "N passed, N failed".
set -euo pipefail
[[ $# -eq 2 ]] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
session=$1
probe=$(readlink -f -- "$2")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-portal-live.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"

cat >"$scratch/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -uo pipefail
probe=$1
work=$KWIN_SESSION_DIR
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "PASS: $what"; passed=$((passed + 1)); else echo "FAIL: $what"; failed=$((failed + 1)); fi
}
# The portals are started by the bus: they need the session's Wayland display.
dbus-update-activation-environment --all
dbus-monitor --session "interface='org.freedesktop.portal.GlobalShortcuts'" "interface='org.freedesktop.portal.Request'" \
  >"$work/monitor.out" 2>&1 &
monitor=$!
mkfifo "$work/probe.in"
VELMORIX_ALT_TRIGGER=portal "$probe" <"$work/probe.in" >"$work/probe.out" 2>&1 &
probe_pid=$!
exec 3>"$work/probe.in"
# Asks the probe where it stands until the portal has answered both requests (30 s at most).
settled() {
  local i
  for i in $(seq 1 60); do
    echo status >&3
    sleep 0.5
    grep -qE '^status: portal: (bound|failed)' "$work/probe.out" && return 0
  done
  return 1
}
check "the portal answers the session and the binding" settled
check "no portal call was refused" bash -c "! grep -q '答えませんでした' '$work/probe.out'"
unique=$(grep -m1 'member=CreateSession' "$work/monitor.out" | sed -n 's/.*sender=\(:[0-9.]*\) .*/\1/p')
element=${unique#:}
element=${element//./_}
tokens=$(grep -A200 'member=\(CreateSession\|BindShortcuts\)' "$work/monitor.out" | grep -A1 '"handle_token"' | sed -n 's/.*variant *string "\(.*\)"/\1/p')
check "two requests made (CreateSession, BindShortcuts)" test "$(echo "$tokens" | grep -c .)" -eq 2
for token in $tokens; do
  check "Response on the path computed in advance: request/$element/$token" \
    grep -q "path=/org/freedesktop/portal/desktop/request/$element/$token; interface=org.freedesktop.portal.Request; member=Response" "$work/monitor.out"
done
echo quit >&3
exec 3>&-
wait "$probe_pid"
kill "$monitor" 2>/dev/null
if [ $failed -ne 0 ]; then cat "$work/probe.out" "$work/monitor.out"; fi
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
INSIDE
chmod 755 "$scratch/inside.sh"
"$session" --user velmorix-dev -- "$scratch/inside.sh" "$probe"
