#!/usr/bin/env bash
# Checks, in one headless sway session with two outputs, the facts of sway 1.7 that README.md
# lists as measured: the screen through wlr-screencopy and the software cursor in its frames, the
# outputs' places, the lone [Alt] as a run-time release binding (and what drops or removes it),
# where sway puts X11 windows and the focus, the data-control clipboard, and the pointer seen by
# a transparent layer-shell surface.
#
# usage: sway-facts.sh TEST_WINDOW WLR_INPUT WLR_SCREENCOPY WLR_LAYER_POINTER X11_WINDOW
#   the tools built from tests/wayland, tests/wayland/sway and tests/wayland/gnome
# Exit code 0 when every check passed, 77 when something the session needs is missing;
# prints "N passed, N failed".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in sway swaymsg Xwayland dbus-run-session jq wayland-info wl-copy wl-paste xprop; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see scripts/install-dependencies.sh)"; exit 77; }
done
[[ $# -eq 5 ]] || { sed -n '9,10s/^# \{0,1\}//p' "$0" >&2; exit 2; }
tools=()
for tool in "$@"; do
  [[ -x $tool ]] || { echo "sway-facts: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-sway-facts.XXXXXX")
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
layer_pointer=$4
x11_window=$5
work=$SWAY_SESSION_DIR
cd "$work"
source "$(dirname "$0")/check-helpers.sh"
source "$(dirname "$0")/ppm-compare.sh"
saw() { saw_in "$work/window.out" "$1"; }
# The tool's keyboard and pointer, kept for the whole session: one command per line.
input() { printf '%s\n' "$@" >&"$input"; printf 'sync\n' >&"$input"; }
count() { [[ -f $1 ]] && wc -l <"$1" || echo 0; }
fired_count_is() { [[ $(count "$fired") -eq $1 ]]; }
# X11 window id (decimal) -> its node in sway's tree: {type, rect, focused}.
node_of() { swaymsg -t get_tree | jq -c --argjson w "$1" '.. | objects | select(.window? == $w) | {type, rect, focused}'; }
node_is() { node_of "$1" | jq -e "$2" >/dev/null; }
native_focused() { swaymsg -t get_tree | jq -e '.. | objects | select(.app_id? == "velmorix-test-window") | .focused' >/dev/null; }
focus_native() { swaymsg '[app_id=velmorix-test-window] focus' >/dev/null; }
export -f node_of node_is native_focused

# The window sets its own cursor, a 16 px square of ff00ff with its hotspot at the top-left
# corner, so that the cursor's pixels in a frame are known exactly.
"$test_window" --color 20c040 --cursor ff00ff </dev/null >"$work/window.out" 2>&1 &
mkfifo "$work/input.in"
"$wlr_input" <"$work/input.in" >"$work/input.out" 2>&1 &
exec {input}>"$work/input.in"
check "the native window gets the keyboard focus once the virtual keyboard exists" saw '^focus in$'
input "move 300 200"
check "the native window sees the virtual pointer at (300, 200)" saw '^pointer (enter|motion) 300 200$'

# --- the screen through wlr-screencopy
"$screencopy" --output HEADLESS-1 plain.ppm >plain.txt 2>&1
"$screencopy" --output HEADLESS-1 --cursor cursor.ppm >cursor.txt 2>&1
check "zwlr_screencopy_manager_v1 is offered in version 3" grep -qx 'manager-version 3' plain.txt
check "wl_shm lists ARGB8888 and XRGB8888" bash -c "grep -qx 'shm-format ARGB8888' plain.txt && grep -qx 'shm-format XRGB8888' plain.txt"
check "a frame asks for one XRGB8888 buffer of 1280x1024, stride 5120 (no padding)" \
  bash -c "[[ \$(grep '^buffer ' plain.txt) == 'buffer XRGB8888 1280 1024 5120' ]]"
check "the frame's flags are 0 (not y-inverted) with the pixman renderer" grep -qx 'flags 0' plain.txt
check "the frame holds the native window's colour" ppm_pixel_is plain.ppm 600 500 20c040
check "the headless software cursor (the window's square) is in the frame at the pointer with overlay_cursor 0" \
  bash -c "ppm_pixel_is plain.ppm 300 200 ff00ff && ppm_pixel_is plain.ppm 315 215 ff00ff"
check "overlay_cursor 1 gives the very same frame (the cursor is drawn either way)" cmp -s plain.ppm cursor.ppm
check "outside the cursor's 16x16 square the frame is all the window's colour" \
  ppm_only_colour_outside plain.ppm 20c040 300 200 315 215

# --- the outputs
wayland-info >info.txt 2>&1
xdg_output_at() { # name x y w h
  grep -A3 "name: '$1'" info.txt | tr -d '\n' | grep -q "logical_x: $2, logical_y: $3.*logical_width: $4, logical_height: $5"
}
check "xdg-output: HEADLESS-1 at 0,0 1280x1024" xdg_output_at HEADLESS-1 0 0 1280 1024
check "xdg-output: HEADLESS-2 at 1280,0 1280x1024 (right of the first)" xdg_output_at HEADLESS-2 1280 0 1280 1024
"$screencopy" --output HEADLESS-2 second.ppm >second.txt 2>&1
check "the second output's frame is its own 1280x1024 (sway's background, no window)" \
  bash -c "grep -qx 'buffer XRGB8888 1280 1024 5120' second.txt && ! cmp -s plain.ppm second.ppm"

# --- the lone [Alt] as a run-time release binding
fired=$work/fired
bind_alt() { swaymsg "bindsym --release Alt_L exec echo fired >>$fired" >/dev/null; }
swaymsg -t subscribe -m '["workspace"]' >events.out 2>&1 &
check "swaymsg bindsym --release Alt_L exec ... is accepted at run time" bind_alt
input "key 56 tap"
check "a lone tap of Alt_L runs the command" eventually fired_count_is 1
check "the focused native window still sees Alt_L go down and up (not swallowed)" \
  bash -c "grep -c '^key 56 up$' window.out | grep -qx 1"
input "key 56 down" "key 42 down" "key 42 up" "key 56 up"
input "key 56 down" "key 42 down" "key 56 up" "key 42 up"
input "key 56 down" "key 15 tap" "key 56 up"
input "key 56 tap"
check "Alt+Shift (either release order) and Alt+Tab run nothing; the next lone tap does" \
  eventually fired_count_is 2
input "key 56 down" "button left click" "key 56 up"
check "Alt with a mouse click DOES run the command (sway 1.7 ends no release binding on a click)" \
  eventually fired_count_is 3
check "sway 1.7 lists no bindings: get_config answers only the config file's text" \
  bash -c "! swaymsg -t get_config | grep -q Alt_L"
swaymsg reload >/dev/null
check "subscribers of workspace events get change \"reload\" on swaymsg reload" \
  eventually bash -c "jq -e 'select(.change == \"reload\")' events.out >/dev/null"
input "key 56 tap"
sleep 0.5
check "after the reload a lone Alt_L runs nothing (the run-time binding is gone)" fired_count_is 3
bind_alt
input "key 56 tap"
check "bound again, a lone Alt_L runs it again" eventually fired_count_is 4
check "binding it once more while bound is accepted (it replaces the binding)" bind_alt
input "key 56 tap"
sleep 0.5
check "... and a lone Alt_L then runs the command once, not twice" fired_count_is 5
check "swaymsg unbindsym --release Alt_L removes it" swaymsg 'unbindsym --release Alt_L'
input "key 56 tap"
sleep 0.5
check "after unbindsym a lone Alt_L runs nothing" fired_count_is 5
check "a second unbindsym fails (exit 2: no such binding), harmless at an exit" \
  bash -c "swaymsg 'unbindsym --release Alt_L' >/dev/null; [[ \$? -eq 2 ]]"

# --- the data-control clipboard
check "zwlr_data_control_manager_v1 is offered to an ordinary client" grep -q "'zwlr_data_control_manager_v1'" info.txt
check "zwlr_layer_shell_v1 is offered" grep -q "'zwlr_layer_shell_v1'" info.txt
printf 'velmorix' | wl-copy
check "wl-copy then wl-paste (data control, no focus needed) give the same text" \
  bash -c "[[ \$(timeout 5 wl-paste -n) == velmorix ]]"
wl-copy --clear

# --- the pointer from a transparent overlay layer surface
mkfifo layer.in
window_lines=$(count window.out)
"$layer_pointer" --hide-cursor <layer.in >layer.out 2>&1 &
exec {layer}>layer.in
# No input is sent while it maps: the enter comes from the map alone.
check "the overlay layer surface gets wl_pointer.enter at the pointer (300, 200) with no pointer motion" \
  saw_in layer.out '^pointer enter 300 200 [0-9]+$'
echo "(the enter came $(sed -n 's/^pointer enter 300 200 //p' layer.out) ms after the map)"
"$screencopy" --output HEADLESS-1 hidden.ppm >/dev/null 2>&1
check "with the cursor hidden over the layer surface the frame has no cursor: every pixel the window's colour" \
  ppm_only_colour_outside hidden.ppm 20c040 0 0 0 0
check "the window below gets wl_pointer.leave while the layer surface is mapped" \
  bash -c "tail -n +$((window_lines + 1)) window.out | grep -q '^pointer leave$'"
check "the native window keeps the keyboard focus (the layer surface takes none)" \
  bash -c "! grep -q '^focus' layer.out && ! tail -n +$((window_lines + 1)) window.out | grep -q '^focus out$'"
exec {layer}>&-
saw_in layer.out '^pointer leave$' >/dev/null
"$screencopy" --output HEADLESS-1 after-layer.ppm >/dev/null 2>&1
check "once the layer surface is gone the cursor comes back only with the next pointer motion" \
  ppm_only_colour_outside after-layer.ppm 20c040 0 0 0 0
input "move 301 200" "move 300 200"
"$screencopy" --output HEADLESS-1 moved.ppm >/dev/null 2>&1
check "after a motion the window gets wl_pointer.enter again and its cursor is drawn at the pointer" \
  bash -c "ppm_pixel_is moved.ppm 300 200 ff00ff && ppm_only_colour_outside moved.ppm 20c040 300 200 315 215"

# --- X11 windows: tiling, floating, focus and place
start_x11() { # name, then options
  local name=$1
  shift
  mkfifo "$name.in"
  "$x11_window" --geometry 200x120+700+300 "$@" <"$name.in" >"$name.out" 2>&1 &
  eval "exec {${name}_fd}>$name.in"
  saw_in "$name.out" '^mapped$' >/dev/null
  eval "${name}_id=\$(( \$(sed -n 's/^window //p' $name.out) ))"
}
start_x11 above
check "an X11 window with _NET_WM_STATE_ABOVE is tiled beside the native window (right half)" \
  eventually node_is "$above_id" '.type == "con" and .rect == {"x":640,"y":0,"width":640,"height":1024}'
check "sway removes _NET_WM_STATE_ABOVE from it" \
  bash -c "xprop -id $above_id _NET_WM_STATE | grep -q MAXIMIZED && ! xprop -id $above_id _NET_WM_STATE | grep -q ABOVE"
check "the new X11 window takes the focus" node_is "$above_id" '.focused'
echo quit >&"$above_fd"
for variant in "fixed --fixed-size" "dialog --type DIALOG" "utility --type UTILITY"; do
  read -r name option <<<"$variant"
  start_x11 "$name" $option
  id_var=${name}_id
  check "an X11 window with $option floats at its size, centred (its own place ignored), with the focus" \
    eventually node_is "${!id_var}" '.type == "floating_con" and .rect == {"x":540,"y":452,"width":200,"height":120} and .focused'
  [[ $name == fixed ]] || { fd_var=${name}_fd; echo quit >&"${!fd_var}"; }
done
# WM_HINTS input=False: without WM_TAKE_FOCUS (ICCCM's "no input") and with it ("globally
# active", as Qt's windows have WM_TAKE_FOCUS).
focus_native
window_lines=$(count window.out)
start_x11 noinput --fixed-size --no-input
sleep 0.5
check "a floating X11 window with WM_HINTS input=False alone is mapped without the focus" \
  bash -c "native_focused && node_is $noinput_id '.focused | not'"
check "... the native window keeps the keyboard focus" \
  bash -c "! tail -n +$((window_lines + 1)) window.out | grep -q '^focus out$'"
echo quit >&"$noinput_fd"
focus_native
start_x11 globally --fixed-size --no-input --take-focus
check "with WM_HINTS input=False and WM_TAKE_FOCUS (as Qt sets it) it takes the focus at its map" \
  eventually node_is "$globally_id" '.focused'
echo quit >&"$globally_fd"
check "[id=...] move absolute position 900 60 places the floating window" \
  bash -c "swaymsg '[id=$fixed_id] move absolute position 900 60' >/dev/null && node_is $fixed_id '.rect.x == 900 and .rect.y == 60'"
focus_native
input "move 950 100"
check "a floating window is above the tiled native window (the pointer over both reaches it)" \
  saw_in fixed.out '^pointer (enter|motion) 50 40$'
check "sway's focus follows the mouse: the floating window took the focus" eventually node_is "$fixed_id" '.focused'
input "move 300 200"
focus_native
echo unmap >&"$fixed_fd"
saw_in fixed.out '^unmapped$' >/dev/null
echo map >&"$fixed_fd"
check "mapped again it goes back to the centre and takes the focus" \
  eventually node_is "$fixed_id" '.rect.x == 540 and .rect.y == 452 and .focused'
check "a run-time no_focus [id=...] rule is accepted" swaymsg "no_focus [id=$fixed_id]"
focus_native
echo unmap >&"$fixed_fd"
saw_in fixed.out '^unmapped$' >/dev/null
check "an unmapped window is no node: move absolute fails" bash -c "! swaymsg '[id=$fixed_id] move absolute position 900 60' >/dev/null"
lines=$(count fixed.out)
echo map >&"$fixed_fd"
eventually node_is "$fixed_id" '.type == "floating_con"' >/dev/null
sleep 0.5
check "with no_focus it is mapped again without the focus (the native window keeps it)" \
  bash -c "native_focused && node_is $fixed_id '.focused | not'"
check "... and the X11 window saw no focus in" bash -c "! tail -n +$((lines + 1)) fixed.out | grep -q '^focus in$'"
check "[id=...] move absolute position puts it back at 900, 60, still without the focus" \
  bash -c "swaymsg '[id=$fixed_id] move absolute position 900 60' >/dev/null && node_is $fixed_id '.rect.x == 900 and .rect.y == 60 and (.focused | not)'"
swaymsg reload >/dev/null
focus_native
echo unmap >&"$fixed_fd"
saw_in fixed.out '^unmapped$' >/dev/null
echo map >&"$fixed_fd"
check "after swaymsg reload the no_focus rule is gone: mapped again, it takes the focus" \
  eventually node_is "$fixed_id" '.focused'
echo quit >&"$fixed_fd"

exec {input}>&-
if [[ $failed -ne 0 ]]; then
  for file in window.out input.out layer.out fixed.out; do echo "--- $file:"; cat "$file"; done
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
chmod 755 "$scratch/inside.sh"
cp "$here/../check-helpers.sh" "$here/ppm-compare.sh" "$scratch/"

status=0
"$here/sway-session.sh" --outputs 2 -- "$scratch/inside.sh" "${tools[@]}" || status=$?
exit "$status"
