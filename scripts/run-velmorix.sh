#!/usr/bin/env bash
# Installs what is missing, builds Velmorix and starts it. It installs only what building and
# running the Linux program needs, and builds only the program (preset `program`, in
# build/program); the tests and their tools are the test command's (scripts/test-velmorix.sh).
#
# On an X display (DISPLAY is set) it starts the program there, in the working directory
# ~/Velmorix: the screenshots and the settings files go there.
#
# With no display it starts a private virtual screen (Xvfb), runs the program in
# ~/Velmorix/demo, makes one scripted capture with the color_32 cursor, saves a picture of
# the screen with the window, says where the files are, and stops.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

"$repo/scripts/install-dependencies.sh" run
cd "$repo"
cmake --preset program >/dev/null
cmake --build --preset program
program="$repo/build/program/platform/qt/velmorix"

if [ -n "${DISPLAY:-}" ]; then
  mkdir -p "$HOME/Velmorix"
  cd "$HOME/Velmorix"
  echo "Velmorix runs in $PWD: screenshots and settings are saved here."
  exec "$program"
fi

# ---- no display: one scripted capture on a private X server --------------------------
workdir="$HOME/Velmorix/demo"
mkdir -p "$workdir"
source "$repo/scripts/private-xvfb.sh"
start_private_xvfb 1280x1024
echo "No X display: using a private virtual screen $DISPLAY (1280x1024)."

# Something to point at: a sky, a page with lines of text and a blue button. ImageMagick by
# its full path: another "convert" may come first on PATH.
/usr/bin/convert -size 1280x1024 gradient:'#29507a-#a7c7e7' \
  -fill white -stroke '#8a9bb0' -draw 'roundrectangle 120,540 700,960 10,10' \
  -stroke none -fill '#c9d3df' \
  -draw 'rectangle 160,600 620,612' -draw 'rectangle 160,640 660,652' -draw 'rectangle 160,680 580,692' \
  -draw 'rectangle 160,720 640,732' -draw 'rectangle 160,760 520,772' \
  -fill '#2f6fd6' -draw 'roundrectangle 160,840 360,900 8,8' \
  -fill '#e08a1e' -draw 'circle 1000,760 1000,660' \
  "$scratch/background.png"
/usr/bin/display -window root "$scratch/background.png" || true  # sets it, then exits non-zero

cd "$workdir"
touch "$scratch/started"
"$program" >"$scratch/velmorix.log" 2>&1 &
program_pid=$!
window="$(timeout 20 xdotool search --sync --onlyvisible --name '^ Velmorix\.exe$' | head -n1)" || {
  echo "The Velmorix window did not appear:" >&2
  cat "$scratch/velmorix.log" >&2
  exit 1
}
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the window's client area
sleep 0.7

click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; sleep 0.3; }
click 152 275  # color_32
click 60 31    # Alternate Cursor
xdotool mousemove --sync 250 860  # over the blue button
sleep 0.5
xdotool keydown Alt_L
sleep 0.6
xdotool keyup Alt_L

composite="$workdir/captured_screen_with_alternate_cursor.bmp"
for _ in $(seq 150); do
  [ "$composite" -nt "$scratch/started" ] && xdotool search --onlyvisible --name '^ Velmorix\.exe$' >/dev/null && break
  sleep 0.1
done
[ "$composite" -nt "$scratch/started" ] || {
  echo "The capture did not finish:" >&2
  cat "$scratch/velmorix.log" >&2
  exit 1
}
sleep 0.8  # the window is back and painted
/usr/bin/import -window root "$workdir/velmorix-screen.png"

click 25 215  # the close button ends the program
for _ in $(seq 50); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$program_pid" 2>/dev/null || true  # still there after 5 s: the click missed
wait "$program_pid" 2>/dev/null || true
program_pid=""

echo
echo "Done. One capture with the color_32 cursor at (250, 860):"
echo "  the screen as taken:       $workdir/captured_screen.bmp"
echo "  with the cursor drawn in:  $composite"
echo "  the screen with the window: $workdir/velmorix-screen.png"
