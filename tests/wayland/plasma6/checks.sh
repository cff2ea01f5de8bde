#!/usr/bin/env bash
# The checks of the installed program in a headless KDE Plasma 6 session (run by session.sh,
# as the session's user). KWin 6 cannot capture the screen here (no DRM device, so no OpenGL,
# so no ScreenShot2): everything else is checked, and the capture itself ends with its message.
#
# usage: checks.sh all TOOLS_DIR UNLISTED_FAKE_INPUT
#        checks.sh plug TOOLS_DIR [COPIES]
#   all   the whole session: KWin 6.3 and Qt 6.8, the desktop entries' grants, the pointer
#         script, an input device plugged in while the program runs, keep-above, the lone
#         [Alt] through the GlobalShortcuts portal (and no capture for Alt+Tab or Alt+Shift),
#         the window hidden for the capture and shown again, the capture's failure told and
#         nothing saved, the Wayland clipboard, `velmorix --capture`, the end, a second start
#   plug  only the survival of COPIES copies of the program (default 4) when the session's
#         first input device comes and goes: more tries of a fault that shows only now and then
# Prints PASS/FAIL lines and "N passed, N failed"; exit code 0 when all passed.
#
# Nothing here waits a fixed time for an answer: each wait is "until it shows", cut off after
# 20 s so that a hang ends the check as failed.
set -uo pipefail

mode=${1:?all or plug}
tools=${2:?the tools folder}
unlisted=${3:-}
copies=${3:-4}
work=$SESSION_DIR
kwin_log=$work/kwin.log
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

# Waits until the command succeeds (every 0.1 s, at most 20 s).
until_true() {
  local i
  for i in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

fake() { "$tools/velmorix-fake-input" "$@" 2>>"$work/fake-input.err"; }

# --- The session bus, as dbus-monitor sees it: one line per message, its arguments after " | ".
monitor_raw=$work/bus.raw
dbus-monitor --session >"$monitor_raw" 2>&1 &
monitor_pid=$!
bus_lines() {
  awk '/^(method call|method return|signal|error) / { if (m != "") print m; m = $0; next }
       { sub(/^ +/, ""); m = m " | " $0 }
       END { if (m != "") print m }' "$monitor_raw"
}
bus_count() { bus_lines | grep -c -E -- "$1"; }
bus_seen() { bus_lines | grep -q -E -- "$1"; }
bus_more_than() { [[ $(bus_count "$1") -gt $2 ]]; } # pattern, count
# dbus-monitor is listening once it has printed its own NameAcquired.
until_true grep -q "member=NameAcquired" "$monitor_raw" || echo "note: dbus-monitor said nothing"

owner_of() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner "string:$1" 2>/dev/null | tr -d ' '
}
kwin=$(owner_of org.kde.KWin)

# --- KWin's view of the windows, through a KWin script that prints into KWin's log.
dumps=0
# Prints the stacking order, bottom first: "class above active normal dialog" per window.
kwin_windows() {
  dumps=$((dumps + 1))
  local tag="velmorix-windows-$$-$dumps" script="$work/windows-$dumps.js" id
  cat >"$script" <<EOF
var list = workspace.stackingOrder;
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    print("$tag " + i + " " + w.resourceClass + " above=" + w.keepAbove + " active=" + w.active
          + " normal=" + w.normalWindow + " dialog=" + w.dialog);
}
print("$tag end");
EOF
  id=$(dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
    "string:$script" "string:$tag" 2>/dev/null | awk '{ print $2 }')
  [[ -n $id && $id -ge 0 ]] || return 1
  dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1 \
    || return 1
  until_true grep -q "$tag end" "$kwin_log" || return 1
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript \
    "string:$tag" >/dev/null 2>&1
  grep -o "$tag [0-9].*" "$kwin_log" | sed "s/^$tag //"
}

# --- The program's X11 windows (through XWayland, inside KWin's frames): "id viewable|unviewable"
# for each window of the program's class.
program_windows() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("velmorix" "velmorix"\)/ { print $1 }'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then echo "$id viewable"; else echo "$id unviewable"; fi
  done
}
viewable_at_least() { [[ $(program_windows | grep -c " viewable$") -ge $1 ]]; }

script_loaded() { # plugin name
  dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
    "string:$1" 2>/dev/null | grep -q "boolean true"
}
script_gone() { ! script_loaded "$1"; }

# --- Starting and ending the program and the test window.
program_pid=""
program_name=""
start_program() { # folder
  mkdir -p "$1"
  (cd "$1" && exec /usr/bin/velmorix) >"$1/velmorix.out" 2>"$1/velmorix.err" &
  program_pid=$!
  program_name=""
  until_true owns_name || return 1
  program_name=$(owner_of io.github.velmorix.Velmorix)
  [[ -n $program_name ]]
}
owns_name() {
  [[ -n $(owner_of io.github.velmorix.Velmorix) ]] && kill -0 "$program_pid" 2>/dev/null
}
program_alive() { kill -0 "$program_pid" 2>/dev/null; }
end_program() {
  kill -TERM "$program_pid" 2>/dev/null
  wait "$program_pid"
}

window_out=$work/window.out
start_test_window() {
  "$tools/velmorix-test-window" --maximized --color 20c040 --app-id velmorix-test-window </dev/null \
    >"$window_out" 2>"$window_out.err" &
  window_pid=$!
}
window_saw() { grep -Eq -- "$1" "$window_out"; }

# A pixel read of the program's tick (ScreenShot2's CaptureArea, which fails here) after the
# pointer moved to X Y: the program's main thread runs. KWin reports the move first.
tick_after_move() { # x y
  local before
  before=$(bus_count "sender=$program_name -> destination=org.kde.KWin.ScreenShot2 .*member=CaptureArea")
  fake move "$1" "$2" || return 1
  until_true bus_seen "sender=$kwin -> destination=$program_name .*member=Moved \| int32 $1 \| int32 $2" || return 1
  until_true bus_more_than "sender=$program_name -> destination=org.kde.KWin.ScreenShot2 .*member=CaptureArea" "$before"
}

# The unique bus name of the connection of process PID (empty when it has none).
name_of_pid() {
  local name
  for name in $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.ListNames 2>/dev/null | tr -s ' ' '\n' | grep '^:'); do
    if [[ $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '{ print $2 }') == "$1" ]]; then
      echo "$name"
      return 0
    fi
  done
}

# The same for several programs at once: a pixel read of each after the pointer moved to X Y.
ticks_after_move() { # x y name...
  local x=$1 y=$2 name
  shift 2
  local -A before=()
  for name in "$@"; do
    before[$name]=$(bus_count "sender=$name -> destination=org.kde.KWin.ScreenShot2 .*member=CaptureArea")
  done
  fake move "$x" "$y" || return 1
  for name in "$@"; do
    until_true bus_more_than "sender=$name -> destination=org.kde.KWin.ScreenShot2 .*member=CaptureArea" "${before[$name]}" \
      || return 1
  done
}

finish() {
  kill "$window_pid" 2>/dev/null
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null
  kill "$monitor_pid" 2>/dev/null
  wait 2>/dev/null
  if [[ $failed -ne 0 ]]; then
    echo "--- test window:"
    cat "$window_out" "$window_out.err" 2>/dev/null | tail -n 40
    echo "--- the program's standard error:"
    tail -n 15 "$work"/program*/velmorix.err 2>/dev/null
    echo "--- KWin:"
    grep -v "velmorix-windows-" "$kwin_log" | tail -n 30
  fi
  # What the session left, for a look afterwards.
  [[ -z ${VELMORIX_PLASMA6_KEEP:-} ]] || cp -r "$work/." "$VELMORIX_PLASMA6_KEEP/" 2>/dev/null
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}

window_pid=""
if [[ $mode == plug ]]; then
  # Several copies of the program first (each its own X11 client, each its own chance of
  # meeting the fault), with no input device in the session yet; they run a few seconds, a
  # native window takes the focus, and then the session's first input device appears (the
  # fake-input tool's) and goes again as the tool ends. (The fault showed more often when the
  # program had run a few seconds before the device came; the pauses are for that, no check
  # depends on them.)
  pids=()
  for n in $(seq 1 "$copies"); do
    mkdir -p "$work/program-$n"
    (cd "$work/program-$n" && exec /usr/bin/velmorix) >"$work/program-$n/velmorix.err" 2>&1 &
    pids+=($!)
  done
  all_alive() { local pid; for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done; }
  alive_count() { local pid n=0; for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done; echo "$n"; }
  check "$copies copies of the program start, each with its window" until_true viewable_at_least "$copies"
  # Each copy's own name on the session bus.
  names=()
  for pid in "${pids[@]}"; do
    names+=("$(name_of_pid "$pid")")
  done
  check "each copy is on the session bus (${names[*]})" test "$(printf '%s\n' "${names[@]}" | grep -c .)" -eq "$copies"
  sleep 3
  start_test_window
  check "the native window gets the focus" until_true window_saw '^focus in$'
  sleep 2
  check "an input device is plugged in (fake input moves the pointer)" fake move 300 200
  check "every copy still runs its ticks after the device came and went" ticks_after_move 310 210 "${names[@]}"
  check "every copy is alive after the device came and went ($(alive_count) of $copies)" all_alive
  kill -TERM "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  finish
  exit
fi

# ------------------------------------------------------------------------------------------
version=$(dbus-send --session --print-reply=literal --dest=org.kde.KWin /KWin org.kde.KWin.supportInformation 2>/dev/null \
  | sed -n 's/.*KWin version: *\([0-9.]*\).*/\1/p' | head -n 1)
check "KWin 6 runs the session (KWin $version)" test "${version%%.*}" = 6

# The program, before any input device exists in the session.
program_dir=$work/program
check "the installed program starts and owns its D-Bus name" start_program "$program_dir"
check "it runs on Qt 6.8 (trixie's, not the Qt it was built with)" \
  grep -q "libQt6Core.so.6.8" "/proc/$program_pid/maps"
check "its window shows through XWayland" until_true viewable_at_least 1
main_window=$(program_windows | awk '$2 == "viewable" { print $1; exit }')
xev -id "$main_window" -event structure >"$work/xev.out" 2>&1 &
xev_pid=$!
check "its pointer script runs in KWin 6 (velmorix_pointer_$program_pid loaded)" \
  script_loaded "velmorix_pointer_$program_pid"
check "it asks the GlobalShortcuts portal for its shortcut under its own application id" \
  until_true bus_seen "sender=$program_name .*interface=org.freedesktop.host.portal.Registry; member=Register \| string \"io.github.velmorix.Velmorix\""
check "the portal bound the shortcut (its Response to BindShortcuts names \"capture\")" \
  until_true bus_seen "destination=$program_name .*interface=org.freedesktop.portal.Request; member=Response \| uint32 0 .*string \"capture\""

start_test_window
check "a native Wayland window shows maximized and gets the keyboard focus" until_true window_saw '^focus in$'

# KWin grants a restricted Wayland interface through the desktop entry of the executable.
"$unlisted" move 10 10 2>/dev/null
status=$?
check "fake input is refused to an executable no desktop entry names (exit 2, got $status)" test "$status" -eq 2
check "fake input works for the tool its desktop entry names (the first input device appears)" fake move 321 234
check "KWin's pointer reaches the program through its script: (321, 234)" \
  until_true bus_seen "sender=$kwin -> destination=$program_name .*member=Moved \| int32 321 \| int32 234"
check "the program is alive after the input device came" program_alive
check "and runs its ticks: a pixel read follows the pointer to (700, 500)" tick_after_move 700 500
check "the program's start-up said nothing was missing (no notice on standard error)" \
  bash -c "! grep -q '^velmorix: ' '$program_dir/velmorix.err'"

windows=$(kwin_windows)
echo "$windows" | sed 's/^/  window /'
check "the program's window is kept above" grep -Eq "^[0-9]+ velmorix above=true .*normal=true" <<<"$windows"
check "and stacked above the native window" \
  awk '/ velmorix-test-window / { w = $1 } / velmorix above=true/ { v = $1 } END { exit !(w != "" && v != "" && v > w) }' <<<"$windows"
check "the native window keeps the focus" grep -Eq "^[0-9]+ velmorix-test-window .*active=true" <<<"$windows"

# The clipboard as a native application has it, before the capture.
wl-copy --type text/plain "velmorix-before" </dev/null
clipboard_text_is() { [[ $(wl-paste --no-newline 2>/dev/null) == "$1" ]]; }
check "a native application's text is on the clipboard" until_true clipboard_text_is velmorix-before

# The lone [Alt] while the native window has the focus.
activated="sender=[^ ]+ -> destination=$program_name .*interface=org.freedesktop.portal.GlobalShortcuts; member=Activated \| [^|]* \| string \"capture\""
check "a lone [Alt] goes in through fake input" fake key 56 down ";" key 56 up
check "the portal reports it to the program (Activated, \"capture\")" until_true bus_seen "$activated"
check "the capture hides the window and shows it again" \
  until_true grep -Pzq 'UnmapNotify[^\n]*window '"$main_window"'(.|\n)*MapNotify[^\n]*window '"$main_window" "$work/xev.out"
check "KWin cannot capture here: the capture ends with its message box" until_true viewable_at_least 2
check "no screenshot was saved" bash -c "! ls '$program_dir'/captured_screen*.bmp >/dev/null 2>&1"
windows=$(kwin_windows)
echo "$windows" | sed 's/^/  window /'
check "the window came back above, and did not take the focus (the message box has it)" \
  grep -Eq "^[0-9]+ velmorix above=true active=false normal=true" <<<"$windows"
types=$(wl-paste --list-types 2>/dev/null)
check "the failed capture left the native application's text on the clipboard" \
  test "$(wl-paste --no-newline 2>/dev/null)" == velmorix-before
check "and put no picture there (types: ${types//$'\n'/ })" bash -c "! grep -q '^image/' <<<'$types'"
check "the program is alive after the capture" program_alive

# [Alt] with another key is no trigger: each of these, then a lone [Alt], gives one Activated.
before=$(bus_count "$activated")
fake key 56 down ";" key 15 down ";" key 15 up ";" key 56 up   # Alt+Tab
fake key 56 down ";" key 42 down ";" key 42 up ";" key 56 up   # Alt+Shift
fake key 42 down ";" key 56 down ";" key 56 up ";" key 42 up   # Shift held, then Alt
fake key 56 down ";" key 56 up                                 # the lone [Alt]
until_true bus_more_than "$activated" "$before"
after=$(bus_count "$activated")
check "Alt+Tab, Alt+Shift and Shift+Alt report nothing; the lone [Alt] after them reports once ($((after - before)))" \
  test "$((after - before))" -eq 1

# velmorix --capture reaches the running program.
velmorix --capture >"$work/capture.out" 2>&1
status=$?
check "velmorix --capture reaches the running program (exit $status)" test "$status" -eq 0

# The end: the script leaves KWin.
end_program
status=$?
program_pid_ended=$program_pid
program_pid=""
check "the program ends on SIGTERM (exit $status)" test "$status" -eq 0
check "its pointer script is unloaded from KWin" script_gone "velmorix_pointer_$program_pid_ended"
kill "$xev_pid" 2>/dev/null

# A second start gets the same binding (kept under the program's application id).
check "the binding is kept in kglobalshortcutsrc under the program's application id" \
  grep -q '^\[io.github.velmorix.Velmorix\]' "$HOME/.config/kglobalshortcutsrc"
check "a second start of the program owns its D-Bus name" start_program "$work/program-again"
activated="sender=[^ ]+ -> destination=$program_name .*interface=org.freedesktop.portal.GlobalShortcuts; member=Activated \| [^|]* \| string \"capture\""
until_true bus_seen "destination=$program_name .*interface=org.freedesktop.portal.Request; member=Response \| uint32 0 .*string \"capture\"" || true
fake key 56 down ";" key 56 up
check "and the lone [Alt] reaches it too" until_true bus_seen "$activated"
end_program
program_pid=""

# The program's Wayland clipboard itself, through its own tests (built with the program, run
# on trixie's Qt): an offer set through the data-control protocol, pasted by wl-paste as PNG
# and BMP, taken over, cleared.
clipboard_tests=$tools/velmorix_wayland_clipboard_tests
if [[ -x $clipboard_tests ]]; then
  "$clipboard_tests" >"$work/clipboard-tests.out" 2>&1
  status=$?
  summary=$(grep -E '^\[  PASSED  \]|^\[  FAILED  \] [0-9]+ test' "$work/clipboard-tests.out" | tr '\n' ' ')
  check "the Wayland clipboard's own tests pass against KWin 6 (${summary% })" test "$status" -eq 0
  [[ $status -eq 0 ]] || grep -E '^\[  FAILED  \]|Failure|error' "$work/clipboard-tests.out" | head -n 20
else
  echo "note: no velmorix_wayland_clipboard_tests in $tools: the clipboard's own tests are not run"
fi
finish
