#!/usr/bin/env bash
# The checks of the installed program in a headless GNOME 48 session (run by
# ../gnome/mutter-session.sh, as the session's user): mutter's ScreenCast version; the program
# starts and takes mutter's screen cast; with a native window of a known colour full-screen and
# focused and the pointer on it (input through mutter's RemoteDesktop), `velmorix --capture`
# writes both BMP files, the whole screen with the native window and without the program's
# window, the program's arrow at the pointer; afterwards the program's X11 window is shown,
# above the native window, not marked as demanding attention, at its place, and the native
# window kept the focus.
#
# usage: checks.sh TOOLS_DIR   (velmorix-test-window, velmorix-remote-input, bmp-check.py)
# Prints PASS/FAIL lines and "N passed, N failed"; exit code 0 when all passed.
#
# Nothing here waits a fixed time for an answer: each wait is "until it shows", cut off after
# 20 s so that a hang ends the check as failed.
set -uo pipefail

tools=${1:?the tools folder}
work=$MUTTER_SESSION_DIR
width=1280
height=1024
colour=20c040          # the native window's
pointer_x=300          # the pointer, on the native window, away from the program's window
pointer_y=700
button_spot=(60 31)    # the "Alternate Cursor" button, in the program's window
# The fill arrow (color_32): its mask's ink spans 23 x 35 from (3, 7) of its picture, whose
# corner the program puts at the pointer (cursors/Masks.cpp).
arrow=($((pointer_x + 3)) $((pointer_y + 7)) 23 35)
passed=0
failed=0

check() { # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}
until_true() { # every 0.1 s, at most 20 s
  local _
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# A line matching the pattern among a file's lines after the first N.
seen_after() { tail -n +$(($2 + 1)) "$1" | grep -Eq -- "$3"; } # file, N, pattern
lines() { wc -l <"$1"; }

# --- mutter's screen cast interface
version=$(gdbus introspect --session --dest org.gnome.Mutter.ScreenCast --object-path /org/gnome/Mutter/ScreenCast \
  --only-properties 2>/dev/null | sed -n 's/.*readonly i Version = \([0-9]*\);.*/\1/p')
check "mutter's ScreenCast interface answers, Version 4 (got '$version')" test "$version" = 4

# Every call to mutter's ScreenCast, to see who opens a screen cast.
dbus-monitor --session "type='method_call',interface='org.gnome.Mutter.ScreenCast'" >"$work/bus.raw" 2>&1 &
until_true grep -q "member=NameAcquired" "$work/bus.raw" || echo "note: dbus-monitor said nothing"

# --- The native window, full-screen with the focus; the pointer on it
window_out=$work/window.out
input_out=$work/input.out
mkfifo "$work/input.in"
"$tools/velmorix-test-window" --fullscreen --color "$colour" </dev/null >"$window_out" 2>&1 &
until_true grep -q '^ready ' "$window_out"
"$tools/velmorix-remote-input" <"$work/input.in" >"$input_out" 2>&1 &
exec {input}>"$work/input.in"
input() { # a command to the input tool; waits for its "ok"
  local before
  before=$(grep -c '^ok$' "$input_out")
  echo "$1" >&"$input"
  until_true eval '[[ $(grep -c "^ok$" "$input_out") -gt $before ]]'
}
check "the native window gets the focus once RemoteDesktop's keyboard exists" until_true grep -q '^focus in$' "$window_out"
input "move $pointer_x $pointer_y"
check "the pointer moved through RemoteDesktop reaches it at $pointer_x, $pointer_y" \
  until_true grep -q "^pointer \(enter\|motion\) $pointer_x $pointer_y$" "$window_out"

# --- The program
owner_of() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner "string:$1" 2>/dev/null | tr -d ' '
}
program_window() { xwininfo -root -tree 2>/dev/null | awk '/\("velmorix" "velmorix"\)/ { print $1; exit }'; }
viewable() { xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; }
place() { xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' '; }
state() { xprop -id "$window" -notype _NET_WM_STATE 2>/dev/null; }
opacity() { xprop -id "$window" -notype _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.* = //p'; }

folder=$HOME/Velmorix
mkdir -p "$folder"
printf 13 >"$folder/radio13.bin"  # the fill arrow chosen, as the program saves that choice
# The user has answered the program's offer of a capture key with No before: no question box
# comes up (it would take the focus) while the checks run.
mkdir -p "${XDG_CONFIG_HOME:-$HOME/.config}/velmorix"
: >"${XDG_CONFIG_HOME:-$HOME/.config}/velmorix/gnome-shortcut-declined"
(cd "$folder" && exec velmorix) >"$work/velmorix.out" 2>"$work/velmorix.err" &
program_pid=$!
window=""
shown() { window=$(program_window) && [[ -n $window ]] && viewable; }
check "the installed program starts and shows its X11 window" until_true shown
until_true eval '[[ -n $(owner_of io.github.velmorix.Velmorix) ]]'
program_name=$(owner_of io.github.velmorix.Velmorix)
check "it owns its bus name (got '$program_name')" test -n "$program_name"
check "it chose mutter's source: it opens a screen cast with mutter's ScreenCast" \
  until_true grep -q "sender=$program_name .*interface=org.gnome.Mutter.ScreenCast; member=CreateSession" "$work/bus.raw"

# The alternate cursor mode (the program's arrow), then the focus back to the native window.
read -r left top <<<"$(place)"
input "move $((left + button_spot[0])) $((top + button_spot[1]))"
input "button left click"
before=$(lines "$window_out")
input "move $pointer_x $pointer_y"
input "button left click"
check "a click gives the native window the focus back" until_true seen_after "$window_out" "$before" '^focus in$'

# --- The capture
echo "note: before the capture, $(state)"
rm -f "$folder"/captured_screen*.bmp
before=$(lines "$window_out")
velmorix --capture >"$work/capture.out" 2>&1
status=$?
check "velmorix --capture reaches the running program (exit $status)" test "$status" -eq 0
bmp_size=$((54 + width * height * 4))  # the file header and a 32-bit picture
written() { [[ $(stat -c %s "$1" 2>/dev/null) == "$bmp_size" ]]; }
check "the capture writes both files" \
  until_true eval 'written "$folder/captured_screen.bmp" && written "$folder/captured_screen_with_alternate_cursor.bmp"'
check "the whole screen with the native window and not the program's, the arrow at the pointer" \
  python3 "$tools/bmp-check.py" "$folder/captured_screen.bmp" "$folder/captured_screen_with_alternate_cursor.bmp" \
  "$width" "$height" "$colour" "${arrow[@]}"

# --- The window afterwards
shown_again() { viewable && [[ $(opacity) != 0 ]]; }
check "the program's window is shown again (mapped, not left transparent)" until_true shown_again
sleep 1  # mutter marks a window it shows without the focus at once; a moment for the mark to come
check "it is kept above (_NET_WM_STATE: $(state))" grep -q _NET_WM_STATE_ABOVE <<<"$(state)"
not_marked() { ! grep -q _NET_WM_STATE_DEMANDS_ATTENTION <<<"$(state)"; }
check "it is not marked as demanding attention" not_marked
check "it is at its place ($left $top)" test "$(place)" = "$left $top "
kept_focus() { ! seen_after "$window_out" "$1" '^focus out$'; }
check "the native window kept the focus" kept_focus "$before"
# Above the native window: the pointer moved onto the program's window and back reaches the
# native window only on the way back (were the window below it, the native one would get the
# motion there too). The way back shows that mutter has handled the moves before it.
middle_x=$((left + 200))
middle_y=$((top + 100))
before=$(lines "$window_out")
input "move $middle_x $middle_y"
input "move $((middle_x + 1)) $middle_y"
input "move $pointer_x $pointer_y"
above_native_window() {
  until_true seen_after "$window_out" "$before" "^pointer (enter|motion) $pointer_x $pointer_y$" \
    && ! seen_after "$window_out" "$before" "^pointer (enter|motion) ($middle_x|$((middle_x + 1))) $middle_y$"
}
check "and above the native window: the pointer on the program's window does not reach it" above_native_window

kill -TERM "$program_pid" 2>/dev/null
wait "$program_pid"
exec {input}>&-
if [[ $failed -ne 0 ]]; then
  for f in window.out input.out velmorix.err capture.out; do echo "--- $f"; tail -n 30 "$work/$f"; done
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
