#!/usr/bin/env bash
# Smoke test of the headless sway session: a native Wayland window appears and gets the
# keyboard focus once the virtual keyboard exists, the virtual pointer reaches a known spot of
# it and a key reaches it, one-shot commands from argv work, swaymsg reaches this session's
# sway, a frame of the screen can be had; then the session's teardown leaves no process, X11
# socket or folder behind, and the runner returns the command's exit code.
#
# usage: smoke.sh TEST_WINDOW WLR_INPUT WLR_SCREENCOPY WLR_LAYER_POINTER X11_WINDOW
#   the tools built from tests/wayland, tests/wayland/sway and tests/wayland/gnome (the same
#   arguments as sway-facts.sh; the last two are not used here)
# Exit code 0 when every check passed, 77 when something the session needs is missing;
# prints "N passed, N failed".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in sway swaymsg Xwayland dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done
[[ $# -eq 5 ]] || { sed -n '9,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
tools=()
for tool in "$@"; do
  [[ -x $tool ]] || { echo "smoke: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-sway-smoke.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
# The session's user may not enter the build tree: it runs copies of the tools.
# shellcheck source=tests/wayland/session-files.sh
source "$here/../session-files.sh"
copy_for_session "$scratch/tools" "$@"
for tool in "$@"; do tools+=("$scratch/tools/$(basename -- "$tool")"); done
# The part that runs inside the session (as the session's user).
cat >"$scratch/inside.sh" <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
test_window=$1
wlr_input=$2
screencopy=$3
work=$SWAY_SESSION_DIR
source "$(dirname "$0")/check-helpers.sh"
saw() { saw_in "$work/window.out" "$1"; }
# What the outer part checks after the teardown.
echo "session display $DISPLAY folder ${work%/work} socket $(stat -c %i "/tmp/.X11-unix/X${DISPLAY#:}")"

"$test_window" --fullscreen --color 20c040 </dev/null >"$work/window.out" 2>&1 &
check "the window is asked to fill the output" saw '^configure 1280 1024$'
mkfifo "$work/input.in"
"$wlr_input" <"$work/input.in" >"$work/input.out" 2>&1 &
exec {input}>"$work/input.in"
check "the window gets the keyboard focus once the virtual keyboard exists" saw '^focus in$'
echo "move 321 234" >&$input
check "the window sees the pointer at (321, 234)" saw '^pointer (enter|motion) 321 234$'
echo "key 30 tap" >&$input
check "the A key reaches the focused window" saw '^key 30 up$'
check "the tool answers ok per command line" saw_in "$work/input.out" '^ok$'
check "commands given as arguments run too (exit 0)" "$wlr_input" move 400 300 ";" key 31 tap
check "and reach the window" bash -c "grep -q '^pointer motion 400 300$' '$work/window.out' && grep -q '^key 31 up$' '$work/window.out'"
"$wlr_input" move 99999 0 2>/dev/null
status=$?
check "a spot outside the outputs is refused (exit 1, got $status)" test "$status" -eq 1
WAYLAND_DISPLAY=no-such-display "$wlr_input" sync 2>/dev/null
status=$?
check "with no compositor the tool says so (exit 3, got $status)" test "$status" -eq 3
check "swaymsg reaches this session's sway 1.7 through SWAYSOCK" bash -c "swaymsg -t get_version | grep -q '\"human_readable\": \"1.7'"
check "one screencopy frame of the output" bash -c "'$screencopy' '$work/frame.ppm' >'$work/frame.txt'"
check "the frame is a 1280x1024 PPM" bash -c "[[ \$(head -n 3 '$work/frame.ppm' | tr '\n' ' ') == 'P6 1280 1024 255 ' ]]"
check "X11 clients reach XWayland on DISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK

exec {input}>&-
if [[ $failed -ne 0 ]]; then
  echo "--- window output:"
  cat "$work/window.out"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
chmod 755 "$scratch/inside.sh"
cp "$here/../check-helpers.sh" "$scratch/"

status=0
"$here/sway-session.sh" -- "$scratch/inside.sh" "${tools[@]}" | tee "$scratch/inside.out" || status=$?
[[ $status -eq 0 ]] || exit "$status"

# After the teardown (the counts go on from the inside part's).
source "$here/../check-helpers.sh"
passed=$(sed -n 's/^\([0-9]*\) passed, .*/\1/p' "$scratch/inside.out")
read -r display folder socket < <(sed -n 's/^session display :\([0-9]*\) folder \(.*\) socket \([0-9]*\)$/\1 \2 \3/p' "$scratch/inside.out")
check "the session's folder is gone" test ! -e "$folder"
# (The pattern's first character in brackets, so that it does not find the checking shell.)
check "no process of the session is left (sway, XWayland, dbus-daemon)" \
  bash -c "! pgrep -f -- '[${folder:0:1}]${folder:1}' >/dev/null"
# (Another session may take the display number at once: its socket is another file.)
check "XWayland's socket of display :$display is gone" \
  bash -c "[[ ! -e /tmp/.X11-unix/X$display || \$(stat -c %i /tmp/.X11-unix/X$display) != '$socket' ]]"
"$here/sway-session.sh" -- sh -c 'exit 7' 2>/dev/null || status=$?
check "the runner returns the command's exit code (7, got $status)" test "$status" -eq 7
echo "$passed passed, $failed failed (with the teardown)"
[[ $failed -eq 0 ]]
