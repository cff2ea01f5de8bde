#!/usr/bin/env bash
# Checks what the program relies on in mutter 43 (README.md in this folder lists it), in a
# headless GNOME session: the ScreenCast and DisplayConfig interfaces, a keep-above XWayland
# window next to a focused native window (above, at its place, shown again without taking the
# focus), when mutter marks that window as demanding attention, and the X11-to-Wayland
# clipboard (text and image/png), and GSettings through dconf.
#
# usage: mutter-facts.sh TEST_WINDOW REMOTE_INPUT X11_WINDOW SCREENCAST_FRAME
#   the tools built from tests/wayland and tests/wayland/gnome (velmorix-test-window,
#   velmorix-remote-input, velmorix-x11-window, velmorix-screencast-frame). Needs xclip,
#   xprop and xwininfo (x11-utils), gdbus and gsettings (libglib2.0-bin), dconf (dconf-cli). Prints one PASS/FAIL line per check and
#   "N passed, N failed"; exit code 0 when all passed, 77 when something the session needs is
#   missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in mutter Xwayland pipewire wireplumber dbus-run-session xclip xprop xwininfo gdbus gsettings dconf; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done
[[ $# -eq 4 ]] || { sed -n '8,10s/^# \{0,1\}//p' "$0" >&2; exit 2; }
for tool in "$@"; do
  [[ -x $tool ]] || { echo "mutter-facts: $tool is missing" >&2; exit 1; }
done

cat_inside() {
cat <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
test_window=$1
remote_input=$2
x11_window=$3
screencast_frame=$4
work=$MUTTER_SESSION_DIR
source "$(dirname "$0")/check-helpers.sh"
saw() { saw_in "$@"; }
# The same for lines after the first $2 lines only.
saw_after() { # file, lines to pass over, pattern
  local i
  for i in $(seq 1 200); do
    tail -n +$(($2 + 1)) "$1" | grep -Eq -- "$3" && return 0
    sleep 0.1
  done
  return 1
}
lines() { wc -l <"$1"; }
# Sends a command to a tool's stdin and waits for its "ok" (the tool answers each line).
send() { # fd, output file, command
  local before
  before=$(grep -c '^ok$' "$2")
  echo "$3" >&"$1"
  for _ in $(seq 1 200); do
    [[ $(grep -c '^ok$' "$2") -gt $before ]] && return 0
    sleep 0.1
  done
  return 1
}

# --- mutter's interfaces ---
check "ScreenCast's Version property is 4" bash -c \
  "gdbus introspect --session --dest org.gnome.Mutter.ScreenCast --object-path /org/gnome/Mutter/ScreenCast --only-properties | grep -q 'readonly i Version = 4;'"
check "RemoteDesktop's Version property is 1 (SupportedDeviceTypes 7: keyboard, pointer, touch)" bash -c \
  "gdbus introspect --session --dest org.gnome.Mutter.RemoteDesktop --object-path /org/gnome/Mutter/RemoteDesktop --only-properties | tr -d '\n' | grep -q 'SupportedDeviceTypes = 7;.*Version = 1;'"
gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
  --method org.gnome.Mutter.DisplayConfig.GetCurrentState >"$work/state.txt"
check "DisplayConfig.GetCurrentState lists the monitor Meta-0 with its current mode 1280x1024" \
  grep -Eq "\(\('Meta-0', [^)]*\), \[\('1280x1024@[0-9.]+', 1280, 1024, [0-9.]+, 1\.0, \[[^]]*\], \{'is-current': <true>" "$work/state.txt"
check "and one logical monitor at 0, 0, scale 1, primary, holding Meta-0" \
  grep -Eq "\[\(0, 0, 1\.0, uint32 0, true, \[\('Meta-0'," "$work/state.txt"

# --- GSettings through dconf ---
keys=org.gnome.settings-daemon.plugins.media-keys
custom=$keys.custom-keybinding:/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/
check "custom-keybindings starts empty" test "$(gsettings get $keys custom-keybindings)" = "@as []"
gsettings set $keys custom-keybindings "['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/']"
gsettings set "$custom" name 'Velmorix test'
gsettings set "$custom" binding '<Super>F12'
check "a custom shortcut set with gsettings is in dconf's database (dconf read)" \
  test "$(dconf read /org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/binding)" = "'<Super>F12'"
check "and in the session's own database file" test -s "$XDG_CONFIG_HOME/dconf/user"

# --- A native window with the focus, input through RemoteDesktop ---
mkfifo "$work/window.in" "$work/input.in" "$work/x11.in"
"$test_window" --fullscreen --color 20c040 <"$work/window.in" >"$work/window.out" 2>&1 &
exec {window_commands}>"$work/window.in"
saw "$work/window.out" '^ready ' >/dev/null
check "before any RemoteDesktop device, the native window has no focus" bash -c "sleep 1; ! grep -q '^focus in$' '$work/window.out'"
"$remote_input" <"$work/input.in" >"$work/input.out" 2>&1 &
exec {input}>"$work/input.in"
check "once the input tool has made its keyboard, the native window gets the focus" saw "$work/window.out" '^focus in$'
send $input "$work/input.out" "move 321 234"
# mutter 43 hands the window the pointer's last spot only with the next input event: a key.
send $input "$work/input.out" "key 30 tap"
check "absolute motion reaches the window at (321, 234) (once the next event came)" \
  saw "$work/window.out" '^pointer (enter|motion) 321 234$'
check "a key reaches the focused window" saw "$work/window.out" '^key 30 up$'

# --- A keep-above XWayland window next to the focused native window ---
"$x11_window" --geometry 200x120+900+60 <"$work/x11.in" >"$work/x11.out" 2>&1 &
exec {x11}>"$work/x11.in"
saw "$work/x11.out" '^mapped$' >/dev/null
id=$(sed -n 's/^window //p' "$work/x11.out")
state() { xprop -id "$id" -notype _NET_WM_STATE; }
# The frame's top-left corner: the client's place less the frame's left and top extents.
frame_place() {
  local x y extents
  x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
  extents=$(xprop -id "$id" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  set -- $extents
  echo "$((x - $1)) $((y - $3))"
}
# The pointer moved onto the window goes to the X11 window (which sees it at the right spot
# of its own), not to the native one under it.
pointer_goes_to_x11() {
  local before x y
  x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
  send $input "$work/input.out" "move 100 900"
  before=$(lines "$work/x11.out")
  send $input "$work/input.out" "move 1000 140"
  saw_after "$work/x11.out" "$before" \
    "^pointer (enter|motion) ($((999 - x))|$((1000 - x))) ($((139 - y))|$((140 - y)))$"
}
# The colour (RRGGBB) at x, y of the screen as a ScreenCast frame shows it now (BGRx bytes).
frame_colour() {
  "$screencast_frame" "$work/frame.raw" >"$work/frame.txt" || return 1
  grep -qx 'frame 1280 1024 BGRx 5120' "$work/frame.txt" || return 1
  od -An -tx1 -j $((($2 * 1280 + $1) * 4)) -N3 "$work/frame.raw" | awk '{print $3 $2 $1}'
}
shows() { [[ $(frame_colour "$1" "$2") == "$3" ]]; } # x, y, colour
no_focus_change() { ! grep -q '^focus out$' "$work/window.out" && ! grep -q '^focus in$' "$work/x11.out"; }
demands_attention() { state | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }
calm() { state | grep -q _NET_WM_STATE_ABOVE && ! demands_attention; }
above_at_place_focus_kept() {
  state | grep -q _NET_WM_STATE_ABOVE && pointer_goes_to_x11 && [[ $(frame_place) == "900 60" ]] && no_focus_change
}
sleep 0.5
check "the X11 window is mapped without taking the focus (native keeps it, X11 gets none)" no_focus_change
check "its frame is at the place it asked for (900, 60)" test "$(frame_place)" = "900 60"
check "it is above the focused native window (the pointer on it goes to it)" pointer_goes_to_x11
check "a ScreenCast monitor recording gives a 1280x1024 BGRx frame: the native window at (100, 100)" shows 100 100 20c040
check "and the X11 window above it at (1000, 140)" shows 1000 140 c02060
check "mapped without the focus, it is marked as demanding attention" demands_attention
send $x11 "$work/x11.out" calm
check "a _NET_WM_STATE remove message takes the mark away" eventually calm
send $x11 "$work/x11.out" "opacity 0"
sleep 0.5
check "made fully transparent, it is gone from the next frame (the native window at its place)" shows 1000 140 20c040
check "but still takes the pointer at its place" pointer_goes_to_x11
send $x11 "$work/x11.out" "opacity 4294967295"
sleep 0.5
check "made fully transparent and opaque again, it is not marked as demanding attention" calm
check "and stays above, at its place, the focus unchanged" above_at_place_focus_kept
check "and is in the frame again" shows 1000 140 c02060
send $x11 "$work/x11.out" unmap
saw "$work/x11.out" '^unmapped$' >/dev/null
before=$(lines "$work/x11.out")
send $x11 "$work/x11.out" map
saw_after "$work/x11.out" "$before" '^mapped$' >/dev/null
sleep 0.5
check "unmapped and mapped again, it is marked as demanding attention" demands_attention
check "and is shown above, at its place, the focus unchanged" above_at_place_focus_kept

# --- Clipboard from XWayland to the focused native window ---
printf 'Velmorix clipboard text' >"$work/text.txt"
printf '\x89PNG\r\n\x1a\n fake picture bytes' >"$work/picture.png"
for mime in text/plain image/png; do
  file=$work/text.txt
  [[ $mime == image/png ]] && file=$work/picture.png
  before=$(lines "$work/window.out")
  xclip -selection clipboard -t "$mime" -i "$file" &
  check "an X11 client's CLIPBOARD ($mime) is offered at once to the focused native window" \
    saw_after "$work/window.out" "$before" "^selection .*$mime( |$)"
  echo "paste $mime $work/pasted.out" >&$window_commands
  saw_after "$work/window.out" "$before" '^paste' >/dev/null
  check "and the native window pastes the same bytes" cmp -s "$work/pasted.out" "$file"
  rm -f "$work/pasted.out"
done

exec {input}>&- {x11}>&- {window_commands}>&-
if [[ $failed -ne 0 ]]; then
  for f in window.out x11.out input.out; do echo "--- $f"; cat "$work/$f"; done
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-mutter-facts.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
cat_inside >"$scratch/inside.sh"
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
