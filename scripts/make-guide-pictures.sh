#!/usr/bin/env bash
# Makes the pictures of the user's guide again, for when the window changes:
#
#   docs/velmorix-window-windows.png  the window of Velmorix.exe under Wine (the Japanese fonts
#                                     stand in as IPAPGothic), after one capture with color_32,
#                                     with numbered marks that the guide explains
#   docs/capture-tra20.png            part of a capture with tra_20 at the first start: the
#                                     outline in black
#   docs/capture-memo.png             part of a capture with memo: the owl, its arrow at the
#                                     pointer
#
# It needs the Windows build (cmake --preset windows && cmake --build --preset windows), the
# Linux program (scripts/run-velmorix.sh builds it) and the test set of packages
# (scripts/install-dependencies.sh test: Wine, Xvfb, xdotool, ImageMagick, the fonts).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
exe="$repo/build/windows/Velmorix.exe"
program="${VELMORIX_PROGRAM:-$repo/build/program/platform/qt/velmorix}"
[ -x "$program" ] || program="$repo/build/default/platform/qt/velmorix"
[ -f "$exe" ] || { echo "no $exe: cmake --preset windows && cmake --build --preset windows" >&2; exit 1; }
[ -x "$program" ] || { echo "no Linux program: scripts/run-velmorix.sh builds it" >&2; exit 1; }
docs="$repo/docs"
title='^ Velmorix\.exe$'
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf

source "$repo/scripts/private-xvfb.sh"  # $scratch, removed on exit

# A light sky with a page and a blue button: something to point at.
background() {
  /usr/bin/convert -size "$1" gradient:'#dfe9f5-#a7c7e7' \
    -fill white -stroke '#8a9bb0' -draw 'roundrectangle 120,540 700,960 10,10' \
    -stroke none -fill '#c9d3df' \
    -draw 'rectangle 160,600 620,612' -draw 'rectangle 160,640 660,652' -draw 'rectangle 160,680 580,692' \
    -fill '#2f6fd6' -draw 'roundrectangle 160,840 360,900 8,8' \
    "$scratch/background.png"
  /usr/bin/display -window root "$scratch/background.png" || true  # sets it, then exits non-zero
}

# The program's window: its id, its place X, Y and the client area's place in it, border and
# top. The client area is 753 × 309; Wine draws a frame and a title bar around it inside the
# X window, the Linux program on a screen without a window manager none.
find_window() {
  window="$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | head -n1)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  border=$(((WIDTH - 753) / 2))
  top=$((HEIGHT - 309 - border))
}
# A click at a point of the window's client area, as the layout table gives it.
click() { xdotool mousemove --sync $((X + border + $1)) $((Y + top + $2)) click 1; sleep 0.4; }
# [Alt] held alone for a moment with the pointer at (x, y); then the capture's file is awaited.
capture_at() {
  local file="$1" x="$2" y="$3"
  touch "$scratch/before"
  sleep 1.1
  xdotool mousemove --sync "$x" "$y"
  sleep 0.4
  # A key reaches Wine only while one of its windows has the X focus; X11 programs read the
  # keyboard wherever the focus is.
  xdotool windowfocus --sync "$window"
  xdotool keydown Alt_L
  sleep 0.7
  xdotool keyup Alt_L
  for _ in $(seq 150); do
    [ "$file" -nt "$scratch/before" ] && break
    sleep 0.1
  done
  [ "$file" -nt "$scratch/before" ] || { echo "no capture in $file" >&2; exit 1; }
  sleep 1.5  # the window is back and painted
}

# ---- the Linux program: a tra_20 capture at the first start and a memo capture -------------
start_private_xvfb 1280x1024
background 1280x1024
mkdir "$scratch/linux"
(cd "$scratch/linux" && exec "$program" >"$scratch/velmorix.log" 2>&1) &
program_pid=$!
find_window
sleep 0.7
composite="$scratch/linux/captured_screen_with_alternate_cursor.bmp"
click $((224 + 8)) $((251 + 8))  # tra_20
click $((8 + 52)) $((11 + 20))   # Alternate Cursor
capture_at "$composite" 250 860
/usr/bin/convert "$composite" -crop 120x80+200+830 +repage -scale 200% "$docs/capture-tra20.png"
click $((432 + 8)) $((232 + 8))  # memo
capture_at "$composite" 170 450
/usr/bin/convert "$composite" -crop 380x520+130+430 +repage -resize 50% "$docs/capture-memo.png"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
kill "$xvfb_pid"
xvfb_pid=""

# ---- the Windows window under Wine ------------------------------------------------------
session="$scratch/wine"
export HOME="$session/home"  # the prefix's user folders stay in the scratch folder
mkdir -p "$HOME" "$scratch/windows"
"$repo/tests/e2e/wine-session.sh" start "$session"
trap '"$repo/tests/e2e/wine-session.sh" stop "$session"; cleanup' EXIT
export WINEPREFIX="$session/prefix" WINEDEBUG=-all DISPLAY=":$(head -n1 "$session/display")"
background 1280x1024
(cd "$scratch/windows" && exec wine "$exe" >/dev/null 2>&1) &
find_window
sleep 1
click $((144 + 8)) $((267 + 8))  # color_32
click $((8 + 52)) $((11 + 20))   # Alternate Cursor
capture_at "$scratch/windows/captured_screen_with_alternate_cursor.bmp" 250 860
/usr/bin/import -window "$window" "$scratch/window.png"

# Numbered marks, placed by the layout table's client coordinates; the picture holds Wine's
# frame and title bar too.
marks=(
  "1 134 40"   # Alternate Cursor
  "2 10 6"     # its lamp
  "3 5 92"     # the four-colour disc
  "4 115 76"   # ← 初めに チェック！
  "5 113 127"  # the swatch with the display scale
  "6 118 153"  # the display-scale radio buttons
  "7 121 183"  # Select color
  "8 52 214"   # the red close button
  "9 136 110"  # the cursor pictures
  "10 130 268" # the cursor radio buttons
  "11 418 250" # memo and ico file
  "12 592 246" # icon image
  "13 488 9"   # reduced image
  "14 625 40"  # Original Curor and its lamp
  "15 718 107" # captured cursor
  "16 625 180" # Minimize (resizable)
  "17 625 258" # the two Win10対策 buttons
  "18 40 293"  # the date and the clock
)
draw=()
for mark in "${marks[@]}"; do
  read -r number x y <<<"$mark"
  x=$((x + border)) y=$((y + top))
  draw+=(-fill '#e0201c' -stroke white -strokewidth 1.5 -draw "circle $x,$y $((x + 9)),$y")
  draw+=(-stroke none -fill white -annotate "+$((x - (number >= 10 ? 7 : 3)))+$((y + 5))" "$number")
done
/usr/bin/convert "$scratch/window.png" -font "$font" -pointsize 12 "${draw[@]}" "$docs/velmorix-window-windows.png"
echo "made: $docs/velmorix-window-windows.png $docs/capture-tra20.png $docs/capture-memo.png"
