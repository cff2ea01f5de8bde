#!/usr/bin/env bash
# The lone [Alt] of KWin 5.27, live: runs velmorix_trigger_probe in a headless KWin 5.27
# session and presses keys through KWin's fake input.
#
# usage: live-kwin-5.27.sh KWIN_SESSION_SH PROBE FAKE_INPUT
#   KWIN_SESSION_SH  tests/wayland/kwin-session.sh (runs a command in a headless KWin session)
#   PROBE            velmorix_trigger_probe (built with platform/qt/trigger)
#   FAKE_INPUT       velmorix-fake-input (built from tests/wayland)
# Run as root (the session runs as the user velmorix-dev). Prints "N passed, N failed".
set -euo pipefail
[[ $# -eq 3 ]] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
session=$1
probe=$(readlink -f -- "$2")
fake=$(readlink -f -- "$3")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-trigger-live.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
# The user's kwinrc as a user may have it: comments, other groups, the Meta key of the group;
# then the same with the user's own "Alt=", and with an entry of ours that a crash left.
printf '# kept as it is\n[Windows]\nBorderSnapZone=12\n\n[ModifierOnlyShortcuts]\nMeta=org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,activateLauncherMenu\n' \
  >"$scratch/kwinrc.normal"
printf '[ModifierOnlyShortcuts]\nAlt=\n\n[Windows]\nBorderSnapZone=12\n' >"$scratch/kwinrc.users-alt"
printf '[Windows]\nBorderSnapZone=12\n\n[ModifierOnlyShortcuts]\nAlt=io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture\n' \
  >"$scratch/kwinrc.stale"
chmod 644 "$scratch"/kwinrc.*

cat >"$scratch/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -uo pipefail
probe=$1
fake=$2
scenario=$3
work=$KWIN_SESSION_DIR
kwinrc=$XDG_CONFIG_HOME/kwinrc
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "PASS: $what"; passed=$((passed + 1)); else echo "FAIL: $what"; failed=$((failed + 1)); fi
}
# Waits (20 s at most, so that a hang ends) until the probe printed a line matching $1.
saw() {
  local i
  for i in $(seq 1 200); do
    grep -Eq -- "$1" "$work/probe.out" && return 0
    sleep 0.1
  done
  return 1
}
captures() { grep -c '^capture ' "$work/probe.out"; }
keys() { "$fake" "$@" >/dev/null; }
alt_alone() { keys key 56 down ";" key 56 up; }

cp "$kwinrc" "$work/kwinrc.before"
dbus-monitor --session "type='method_call',interface='io.github.velmorix.Velmorix'" >"$work/monitor.out" 2>&1 &
monitor=$!
kwin_name=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner string:org.kde.KWin | tr -d ' ')
kwin_calls() { grep 'member=Capture' "$work/monitor.out" | grep -c "sender=$kwin_name "; }
own_calls() { grep 'member=Capture' "$work/monitor.out" | grep -vc "sender=$kwin_name "; }
# Runs a gesture, then calls Capture itself (velmorix --capture) and waits until the bus monitor
# has seen that call; prints how many calls KWin made for the gesture. KWin calls at once while
# it handles the key, and the fake-input tool returns only after KWin handled it, so a call of
# KWin's for the gesture comes before ours.
calls_for() {
  local kwin_before own_before i
  kwin_before=$(kwin_calls)
  own_before=$(own_calls)
  "$@"
  "$probe" --capture >/dev/null 2>&1
  for i in $(seq 1 200); do
    [ "$(own_calls)" -gt "$own_before" ] && break
    sleep 0.1
  done
  echo $(( $(kwin_calls) - kwin_before ))
}
# KWin reads kwinrc a moment after it is told to: a lone Alt until KWin calls (20 tries at most).
until_kwin_calls() {
  local i
  for i in $(seq 1 20); do
    [ "$(calls_for alt_alone)" -eq 1 ] && return 0
    sleep 0.2
  done
  return 1
}

if [ "$scenario" = users-alt ]; then
  # The user's own "Alt=" (a lone Alt does nothing) stays, and the program says why.
  mkfifo "$work/probe.in"
  "$probe" kwinrc <"$work/probe.in" >"$work/probe.out" 2>&1 &
  probe_pid=$!
  exec 3>"$work/probe.in"
  check "the probe starts" saw '^started$'
  check "it says why the lone Alt is not set up, and what to do" saw '^why: .*velmorix --capture'
  check "kwinrc is untouched while it runs" cmp "$work/kwinrc.before" "$kwinrc"
  check "a lone Alt: no call" test "$(calls_for alt_alone)" -eq 0
  echo quit >&3
  exec 3>&-
  wait "$probe_pid"
  check "kwinrc is untouched after the end" cmp "$work/kwinrc.before" "$kwinrc"
  kill "$monitor" 2>/dev/null
  echo "$passed passed, $failed failed"
  [ $failed -eq 0 ]
  exit
fi
if [ "$scenario" = stale ]; then
  # Our entry, left by a run that crashed, calls a name nobody owns: nothing happens.
  check "with a stale entry and no program, KWin calls for a lone Alt" test "$(calls_for alt_alone)" -eq 1
  check "... into nothing: KWin still runs" dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.kde.KWin.currentDesktop
fi

# The file before, without our group (our entry and nothing else) and the blank line before it.
stale_group_gone() {
  awk '{ line[NR] = $0 }
    END {
      for (i = 1; i <= NR; i++) {
        if (line[i] == "[ModifierOnlyShortcuts]" && line[i + 1] ~ /^Alt=io[.]github[.]velmorix/ &&
            (i + 2 > NR || line[i + 2] == "" || line[i + 2] ~ /^\[/)) {
          if (kept > 0 && out[kept] == "") kept--
          i++
          continue
        }
        out[++kept] = line[i]
      }
      for (i = 1; i <= kept; i++) print out[i]
    }' "$work/kwinrc.before" | cmp - "$kwinrc"
}

calls_before_probe=$(grep -c 'member=Capture' "$work/monitor.out")
mkfifo "$work/probe.in"
"$probe" kwinrc <"$work/probe.in" >"$work/probe.out" 2>&1 &
probe_pid=$!
exec 3>"$work/probe.in"

check "the probe starts with the kwinrc trigger" saw '^started$'
check "KWin is seen as version 5" saw '^kwin running, version 5;'
check "our entry is in kwinrc while the program runs" \
  grep -qx 'Alt=io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture' "$kwinrc"
check "no why is reported" bash -c "! grep -q '^why:' '$work/probe.out'"
check "KWin ($kwin_name) calls Capture for a lone left Alt" until_kwin_calls
check "a lone left Alt: one call" test "$(calls_for alt_alone)" -eq 1
check "Alt+Tab: no call" test "$(calls_for keys key 56 down ";" key 15 tap ";" key 56 up)" -eq 0
check "Alt+Shift: no call" test "$(calls_for keys key 56 down ";" key 42 tap ";" key 56 up)" -eq 0
check "a click with Alt held: no call" \
  test "$(calls_for keys move 600 500 ";" key 56 down ";" button left click ";" key 56 up)" -eq 0
check "a lone right Alt: one call" test "$(calls_for keys key 100 down ";" key 100 up)" -eq 1
calls_to_probe=$(( $(grep -c 'member=Capture' "$work/monitor.out") - calls_before_probe ))
check "every call since the start, KWin's and velmorix --capture's, was one capture ($calls_to_probe)" \
  saw "^capture $calls_to_probe\$"
check "... and no more" test "$(grep -c '^capture ' "$work/probe.out")" -eq "$calls_to_probe"
"$probe" --capture >"$work/capture.out" 2>&1
check "velmorix --capture answers exit 0 while the program runs" test $? -eq 0

echo quit >&3
exec 3>&-
wait "$probe_pid"
check "the probe ends" grep -q '^ended$' "$work/probe.out"
if [ "$scenario" = stale ]; then
  check "the stale entry and its group are gone, the rest as before" stale_group_gone
else
  check "kwinrc is byte for byte as before" cmp "$work/kwinrc.before" "$kwinrc"
fi
"$probe" --capture >"$work/capture.out" 2>&1
status=$?
check "velmorix --capture with none running: exit 1 (got $status)" test $status -eq 1
check "... and says so" grep -qx 'velmorix: no running Velmorix to capture (start Velmorix first).' "$work/capture.out"
# KWin reads the file again a moment after the end: then a lone Alt calls nothing.
until_kwin_silent() {
  local i
  for i in $(seq 1 20); do
    [ "$(calls_for alt_alone)" -eq 0 ] && return 0
    sleep 0.2
  done
  return 1
}
check "after the end KWin stops calling for a lone Alt" until_kwin_silent
check "... for good" test "$(calls_for alt_alone)" -eq 0

kill "$monitor" 2>/dev/null
if [ $failed -ne 0 ]; then
  echo "--- probe:"; cat "$work/probe.out"
  echo "--- monitor:"; cat "$work/monitor.out"
  echo "--- kwinrc:"; cat "$kwinrc"
fi
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
INSIDE
chmod 755 "$scratch/inside.sh"

status=0
for scenario in normal users-alt stale; do
  echo "== $scenario"
  "$session" --user velmorix-dev --kwinrc "$scratch/kwinrc.$scenario" --allow-wayland "$fake=org_kde_kwin_fake_input" \
    -- "$scratch/inside.sh" "$probe" "$fake" "$scenario" || status=1
done
exit $status
