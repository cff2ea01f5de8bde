#!/usr/bin/env bash
# Smoke test of the headless GNOME session: a full-screen native Wayland window appears, gets
# the keyboard focus once the RemoteDesktop input tool has made its keyboard, the tool moves
# the pointer onto a known spot of it and types a key that reaches it; one-shot commands from
# argv work; without mutter on the bus the tool says so (exit 2).
#
# usage: smoke.sh TEST_WINDOW REMOTE_INPUT X11_WINDOW SCREENCAST_FRAME
#   the tools built from tests/wayland and tests/wayland/gnome (the last two are not used
#   here; the same arguments as mutter-facts.sh).
# Exit code 0 when every check passed, 77 when something the session needs is missing;
# prints "N passed, N failed".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in mutter Xwayland pipewire wireplumber dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done
[[ $# -eq 4 ]] || { sed -n '7,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }
for tool in "$1" "$2"; do
  [[ -x $tool ]] || { echo "smoke: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-mutter-smoke.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
# The part that runs inside the session (as the session's user).
cat >"$scratch/inside.sh" <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
test_window=$1
remote_input=$2
out=$MUTTER_SESSION_DIR/window.out
source "$(dirname "$0")/check-helpers.sh"
# Waits until the window has reported a line matching $1.
saw() { saw_in "$out" "$1"; }

"$test_window" --fullscreen --color 20c040 </dev/null >"$out" 2>"$out.err" &
window=$!
check "the window is shown at the full screen size" saw '^ready 1280 1024$'
mkfifo "$MUTTER_SESSION_DIR/input.in"
"$remote_input" <"$MUTTER_SESSION_DIR/input.in" >"$MUTTER_SESSION_DIR/input.out" 2>&1 &
exec {input}>"$MUTTER_SESSION_DIR/input.in"
check "the window gets the keyboard focus once the input tool runs" saw '^focus in$'
# mutter 43 hands a Wayland window the pointer's last spot late (README.md): the window sees it
# on its way at once, the spot itself by the time later input (here another tool's) came.
echo "move 321 234" >&$input
echo "key 30 tap" >&$input
check "the window sees the pointer come towards (321, 234)" \
  saw '^pointer (enter|motion) (2[0-9][0-9]|3[01][0-9]|32[01]) (1[5-9][0-9]|2[0-2][0-9]|23[0-4])$'
check "the A key reaches the focused window" saw '^key 30 up$'
check "commands given as arguments run too (exit 0)" "$remote_input" move 400 300 ";" key 30 tap
check "the window was handed the spot (321, 234)" saw '^pointer (enter|motion) 321 234$'
check "and (400, 300) from the commands given as arguments" saw '^pointer (enter|motion) 400 300$'
check "the window still has the focus (no focus out)" bash -c "! grep -q '^focus out$' '$out'"
dbus-run-session -- "$remote_input" move 10 10 2>/dev/null
status=$?
check "on a bus without mutter the tool says mutter does not offer RemoteDesktop (exit 2, got $status)" test "$status" -eq 2

exec {input}>&-
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
if [[ $failed -ne 0 ]]; then
  echo "--- window output:"
  cat "$out" "$out.err"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
chmod 755 "$scratch/inside.sh"
cp "$here/../check-helpers.sh" "$scratch/"
# The tools where the session's user can read them (it may not enter the build tree).
# shellcheck source=../session-files.sh
source "$here/../session-files.sh"
copy_for_session "$scratch/tools" "$@"
tools=()
for tool in "$@"; do tools+=("$scratch/tools/$(basename -- "$tool")"); done

status=0
"$here/mutter-session.sh" -- "$scratch/inside.sh" "${tools[@]}" || status=$?
exit "$status"
