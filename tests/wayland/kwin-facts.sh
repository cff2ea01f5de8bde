#!/usr/bin/env bash
# Checks what the program relies on in KWin 5.27 (README.md in this folder lists it), in a
# headless session: ScreenShot2 (version, reply, bytes, who may call it, the cursor),
# scripting over D-Bus (load, run, cursorPos, cursorPosChanged, callDBus, unload), the
# modifier-only shortcuts of kwinrc, and the X11-to-Wayland clipboard.
#
# usage: kwin-facts.sh [TOOLS_DIR]
#   TOOLS_DIR holds the tools built from tests/wayland (velmorix-test-window,
#   velmorix-fake-input, velmorix-screenshot2-call, velmorix-dbus-recorder); without it they
#   are built into a temporary folder first. Needs xclip and xlogo (x11-apps) for the
#   clipboard checks. Prints one PASS/FAIL line per check and "N passed, N failed"; exit code 0
#   when all passed, 77 when something the session needs is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in kwin_wayland Xwayland dbus-run-session xclip xlogo dbus-send wl-paste; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see packages.txt)"; exit 77; }
done
tools=${1:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-kwin-facts.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"

if [[ -z $tools ]]; then
  cmake -S "$here" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/cmake.log" 2>&1 \
    && cmake --build "$scratch/build" >>"$scratch/cmake.log" 2>&1 \
    || { cat "$scratch/cmake.log" >&2; exit 1; }
  tools=$scratch/build
fi
tools=$(cd "$tools" && pwd)
for tool in velmorix-test-window velmorix-fake-input velmorix-screenshot2-call velmorix-dbus-recorder; do
  [[ -x $tools/$tool ]] || { echo "kwin-facts: $tools/$tool is missing" >&2; exit 1; }
done
# The tools where the session's user can read them (it may not enter the build tree).
# shellcheck source=session-files.sh
source "$here/session-files.sh"
copy_for_session "$scratch/tools" "$tools/velmorix-test-window" "$tools/velmorix-fake-input" \
  "$tools/velmorix-screenshot2-call" "$tools/velmorix-dbus-recorder"
tools=$scratch/tools
# A copy of the ScreenShot2 caller that no desktop entry names.
cp "$tools/velmorix-screenshot2-call" "$scratch/unlisted-screenshot2-call"
# Copies of the fake-input tool, each named by a desktop entry of another form (in a prefix
# given to the session, as an installed program's entry would be).
mkdir -p "$scratch/prefix/share/applications"
entry() { # name, Exec= value, X-KDE-Wayland-Interfaces= value
  cp "$tools/velmorix-fake-input" "$scratch/$1"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' "$1" "$2" "$3" \
    >"$scratch/prefix/share/applications/velmorix-facts-$1.desktop"
}
entry fi-comma "$scratch/fi-comma" org_kde_kwin_keystate,org_kde_kwin_fake_input
entry fi-semicolons "$scratch/fi-semicolons" 'org_kde_kwin_keystate;org_kde_kwin_fake_input;'
entry fi-one-semicolon "$scratch/fi-one-semicolon" 'org_kde_kwin_fake_input;'
entry fi-arguments "$scratch/fi-arguments --some-option %U" org_kde_kwin_fake_input
ln -s fi-arguments "$scratch/fi-link"
chmod -R a+rX "$scratch/prefix"

cat >"$scratch/inside.sh" <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
tools=$1
scratch=$2
work=$KWIN_SESSION_DIR
source "$(dirname "$0")/check-helpers.sh"
saw() { saw_in "$@"; }
count() { grep -Ec -- "$2" "$1" 2>/dev/null || true; }
# The four bytes (hex, in memory order) of pixel x, y in a raw capture with the given stride.
pixel() { od -An -tx1 -j $(($3 * $4 + $2 * 4)) -N4 "$1" | tr -d ' \n'; }
kwin_call() { dbus-send --session --print-reply --dest=org.kde.KWin "$@"; }

ss=$tools/velmorix-screenshot2-call
fi=$tools/velmorix-fake-input

# A native window in a known colour, full screen, with the keyboard focus.
win_in=$work/window.in
mkfifo "$win_in"
"$tools/velmorix-test-window" --fullscreen --color 20c040 <"$win_in" >"$work/window.out" 2>&1 &
exec {window_commands}>"$win_in"
check "the native window is shown and focused" saw "$work/window.out" '^focus in$'
saw "$work/window.out" '^ready ' >/dev/null

# --- Desktop entries (X-KDE-Wayland-Interfaces) ---
allowed() { "$scratch/$1" move 1 1 2>/dev/null; }
refused() { "$scratch/$1" move 1 1 2>/dev/null; [[ $? -eq 2 ]]; }
check "an entry listing interfaces with commas grants them" allowed fi-comma
check "an entry listing them the XDG way, with semicolons, grants nothing" refused fi-semicolons
check "even one interface with a trailing semicolon grants nothing" refused fi-one-semicolon
check "Exec= with arguments counts by its first word" allowed fi-arguments
check "a symbolic link to an authorised executable runs as that executable and is granted too" allowed fi-link

# --- ScreenShot2 ---
picture=$work/picture.png # a small PNG for the clipboard checks
"$ss" area 0 0 3 2 --png "$picture" >/dev/null
check "ScreenShot2's Version property is 4" bash -c "[[ \$('$ss' version) == 'version 4' ]]"
"$ss" workspace --raw "$work/workspace.raw" >"$work/workspace.txt"
check "CaptureWorkspace answers type raw, format 6 (QImage::Format_ARGB32_Premultiplied), 1280x1024, stride 5120, scale 1" \
  diff <(printf 'format=6 (uint)\nheight=1024 (uint)\nscale=1 (double)\nstride=5120 (uint)\ntype=raw (QString)\nwidth=1280 (uint)\nbytes=5242880\n') "$work/workspace.txt"
check "the pipe carries the pixels as B G R A bytes (the window's 20c040 at 640,512)" \
  test "$(pixel "$work/workspace.raw" 640 512 5120)" = 40c020ff
"$ss" area 10 20 300 200 --raw "$work/area.raw" >"$work/area.txt"
check "CaptureArea(10, 20, 300, 200) answers 300x200 with stride 1200 and 240000 bytes" \
  bash -c "grep -qx 'width=300 (uint)' '$work/area.txt' && grep -qx 'height=200 (uint)' '$work/area.txt' && grep -qx 'stride=1200 (uint)' '$work/area.txt' && grep -qx 'bytes=240000' '$work/area.txt'"
"$ss" active-screen --raw "$work/screen.raw" >"$work/screen.txt"
check "CaptureActiveScreen answers screen=Virtual-0 and format 5 (QImage::Format_ARGB32, not premultiplied)" \
  bash -c "grep -qx 'screen=Virtual-0 (QString)' '$work/screen.txt' && grep -qx 'format=5 (uint)' '$work/screen.txt' && grep -qx 'bytes=5242880' '$work/screen.txt'"
check "CaptureActiveScreen's bytes are B G R A too (the window's 20c040 at 640,512)" \
  test "$(pixel "$work/screen.raw" 640 512 5120)" = 40c020ff
check "an empty area is refused with InvalidArea" \
  bash -c "'$ss' area 0 0 0 5 | grep -qx 'error org.kde.KWin.ScreenShot2.Error.InvalidArea: Invalid area requested'"
"$scratch/unlisted-screenshot2-call" workspace >"$work/refused.txt"
status=$?
check "a caller without X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 is refused with NoAuthorized" \
  bash -c "[[ $status -eq 4 ]] && grep -qx 'error org.kde.KWin.ScreenShot2.Error.NoAuthorized: The process is not authorized to take a screenshot' '$work/refused.txt'"

# The cursor: KWin draws it into the capture only while it has a pointer device, which the
# fake-input tool is while it stays connected.
"$fi" move 100 100 >/dev/null
"$ss" area 80 80 64 64 --cursor --raw "$work/cursor-nodevice.raw" >/dev/null
"$ss" area 80 80 64 64 --raw "$work/nocursor.raw" >/dev/null
check "with no pointer device connected, include-cursor draws nothing" cmp -s "$work/cursor-nodevice.raw" "$work/nocursor.raw"
exec {fake}> >("$fi" >"$work/fake.out" 2>&1)
echo "move 100 100" >&$fake
saw "$work/fake.out" '^ok$' >/dev/null
"$ss" area 80 80 64 64 --cursor --raw "$work/cursor.raw" >/dev/null
"$ss" area 80 80 64 64 --raw "$work/nocursor2.raw" >/dev/null
check "with a fake-input device connected, include-cursor draws the cursor" bash -c "! cmp -s '$work/cursor.raw' '$work/nocursor2.raw'"

# --- Scripting ---
"$tools/velmorix-dbus-recorder" org.velmorix.Recorder >"$work/recorder.out" 2>&1 &
saw "$work/recorder.out" '^ready ' >/dev/null
cat >"$work/probe.js" <<'JS'
callDBus("org.velmorix.Recorder", "/script", "org.velmorix.Recorder", "hello",
         "cursorPos=" + workspace.cursorPos.x + "," + workspace.cursorPos.y,
         "cursorPosChanged=" + typeof workspace.cursorPosChanged,
         "clientList=" + typeof workspace.clientList,
         "windowList=" + typeof workspace.windowList,
         "activeClient=" + typeof workspace.activeClient,
         "activeWindow=" + typeof workspace.activeWindow);
workspace.cursorPosChanged.connect(function () {
    callDBus("org.velmorix.Recorder", "/script", "org.velmorix.Recorder", "cursor",
             workspace.cursorPos.x, workspace.cursorPos.y);
});
JS
printf 'callDBus("org.velmorix.Recorder", "/script", "org.velmorix.Recorder", "marker");\n' >"$work/marker.js"
id=$(kwin_call /Scripting org.kde.kwin.Scripting.loadScript "string:$work/probe.js" string:velmorix-probe | awk '/int32/ {print $2}')
check "loadScript(path, name) answers a script id (got '$id')" test -n "$id"
check "the script's object is /$id with org.kde.kwin.Script.run" kwin_call "/$id" org.kde.kwin.Script.run
check "the script runs; cursorPos is there, cursorPosChanged is a signal, callDBus reaches a session service; clientList and activeClient exist, windowList and activeWindow do not" \
  saw "$work/recorder.out" '^call /script org.velmorix.Recorder hello \(ssssss\) cursorPos=100,100 cursorPosChanged=function clientList=function windowList=undefined activeClient=object activeWindow=undefined$'
echo "move 200 300" >&$fake
check "cursorPosChanged fires when the pointer moves; callDBus sends the coordinates as int32 (signature ii)" \
  saw "$work/recorder.out" '^call /script org.velmorix.Recorder cursor \(ii\) 200 300$'
check "unloadScript(name) answers true" bash -c "dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript string:velmorix-probe | grep -q 'boolean true'"
echo "move 210 310" >&$fake
saw "$work/fake.out" '^ok$' >/dev/null
marker_id=$(kwin_call /Scripting org.kde.kwin.Scripting.loadScript "string:$work/marker.js" string:velmorix-marker | awk '/int32/ {print $2}')
kwin_call "/$marker_id" org.kde.kwin.Script.run >/dev/null
saw "$work/recorder.out" ' marker \(\)$' >/dev/null
check "an unloaded script no longer reacts (no call for the move before the marker)" \
  bash -c "! grep -q 'cursor 210 310' '$work/recorder.out'"
kwin_call /Scripting org.kde.kwin.Scripting.unloadScript string:velmorix-marker >/dev/null

# --- Modifier-only shortcuts ---
# The session started with kwinrc's [ModifierOnlyShortcuts] Alt= naming the recorder.
echo "key 56 down" >&$fake; echo "key 56 up" >&$fake
check "a lone Alt press and release calls the kwinrc Alt= method" saw "$work/recorder.out" '^call /alt org.velmorix.Recorder altAlone \(\)$'
for keys in "56 15" "56 42"; do # Alt+Tab, Alt+Shift
  set -- $keys
  echo "key $1 down" >&$fake; echo "key $2 down" >&$fake; echo "key $2 up" >&$fake; echo "key $1 up" >&$fake
done
echo "key 56 down" >&$fake; echo "button left click" >&$fake; echo "key 56 up" >&$fake # Alt with a click
echo "key 56 down" >&$fake; echo "key 56 up" >&$fake
for i in $(seq 1 200); do [[ $(count "$work/recorder.out" '^call /alt ') -ge 2 ]] && break; sleep 0.1; done
check "Alt+Tab, Alt+Shift and Alt with a click call nothing (the next lone Alt makes the second call)" \
  test "$(count "$work/recorder.out" '^call /alt ')" -eq 2
check "the focused window still gets the Alt key itself" saw "$work/window.out" '^key 56 up$'
# An entry added while KWin runs counts after org.kde.KWin.reconfigure (which acts 200 ms later).
# (KWin rewrites kwinrc with groups in its own order, so the group header is repeated.)
printf '\n[ModifierOnlyShortcuts]\nControl=org.velmorix.Recorder,/control,org.velmorix.Recorder,controlAlone\n' \
  >>"$XDG_CONFIG_HOME/kwinrc"
check "org.kde.KWin /KWin reconfigure is answered" kwin_call /KWin org.kde.KWin.reconfigure
for i in $(seq 1 50); do
  echo "key 29 down" >&$fake; echo "key 29 up" >&$fake
  sleep 0.2
  grep -q controlAlone "$work/recorder.out" && break
done
check "after reconfigure, a lone Control calls the new Control= method" saw "$work/recorder.out" '^call /control org.velmorix.Recorder controlAlone \(\)$'
"$tools/velmorix-dbus-recorder" org.kde.plasmashell >"$work/plasmashell.out" 2>&1 &
saw "$work/plasmashell.out" '^ready ' >/dev/null
echo "key 125 down" >&$fake; echo "key 125 up" >&$fake
check "by default a lone Meta calls org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.activateLauncherMenu" \
  saw "$work/plasmashell.out" '^call /PlasmaShell org.kde.PlasmaShell activateLauncherMenu \(\)$'

# --- Clipboard between XWayland and native Wayland clients ---
echo "move 900 900" >&$fake; echo "button left click" >&$fake # the native window has the focus
xclip -selection clipboard -t image/png -i "$picture" &
check "an X11 client owns CLIPBOARD with image/png" \
  eventually bash -c "xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png"
sleep 1 # gives KWin the X11 selection event; the checks below must see nothing come of it
echo mimes >&$window_commands
check "with a native window focused, the X11 clipboard does not reach that window" \
  bash -c "sleep 0.5; tail -n 1 '$work/window.out' | grep -qx 'selection none'"
check "nor a data-control client (wl-paste sees no image/png)" \
  bash -c "! timeout 3 wl-paste --list-types 2>/dev/null | grep -qx image/png"
xlogo -geometry 200x200+10+10 &
check "an X11 window takes the focus from the native window" saw "$work/window.out" '^focus out$'
sleep 1
xclip -selection clipboard -t image/png -i "$picture" &
for i in $(seq 1 100); do timeout 3 wl-paste --list-types 2>/dev/null | grep -qx image/png && break; sleep 0.2; done
check "with an X11 window focused, the X11 clipboard reaches wl-paste" \
  bash -c "timeout 5 wl-paste -t image/png | cmp -s - '$picture'"
echo "move 900 900" >&$fake; echo "button left click" >&$fake
check "back on the native window, it is offered the bridged image/png" saw "$work/window.out" '^selection .*image/png'
echo "paste image/png $work/pasted.png" >&$window_commands
saw "$work/window.out" '^paste' >/dev/null
check "and pastes the same bytes" cmp -s "$work/pasted.png" "$picture"

exec {fake}>&- {window_commands}>&-
if [[ $failed -ne 0 ]]; then
  for f in window.out recorder.out fake.out; do echo "--- $f"; cat "$work/$f"; done
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
chmod 755 "$scratch/inside.sh"
cp "$here/check-helpers.sh" "$scratch/"

printf '[ModifierOnlyShortcuts]\nAlt=org.velmorix.Recorder,/alt,org.velmorix.Recorder,altAlone\n' >"$scratch/kwinrc"
status=0
"$here/kwin-session.sh" --kwinrc "$scratch/kwinrc" --prefix "$scratch/prefix" \
  --allow-wayland "$tools/velmorix-fake-input=org_kde_kwin_fake_input" \
  --allow-dbus "$tools/velmorix-screenshot2-call=org.kde.KWin.ScreenShot2" \
  -- "$scratch/inside.sh" "$tools" "$scratch" || status=$?
exit "$status"
