#!/usr/bin/env bash
# A long run that must leak nothing: the real program makes CAPTURES captures without the
# capture's fixed waits, [Alt] pressed by the soak program itself, alternating the real cursor
# and the alternate cursor color_32, in one of the sessions the tests can run:
#
#   x11     the Linux program on a private Xvfb (1280x1024): open files, X resources and the X
#           server's pixmap bytes (X-Resource extension), resident memory;
#   kwin    in a headless KDE Plasma Wayland session (tests/wayland/kwin-session.sh), KWin's
#           source: the same, and the scripts loaded in KWin;
#   mutter  in a headless GNOME Wayland session (tests/wayland/gnome/mutter-session.sh),
#           mutter's source: the same, and the session's PipeWire nodes and clients;
#   wine    Velmorix.exe's desktop under Wine on a private Xvfb (800x600, with openbox;
#           tests/e2e/wine-session.sh): GDI and USER objects, handles, the memory in use on the
#           process's heaps; its private bytes are shown, not judged (Win32Soak.cpp says why).
#
# What the program holds is counted after WARM_UP captures (the first captures make the
# buffers, pools and caches that later captures reuse) and again after CAPTURES. Every count
# must be the same; memory may differ by at most MEMORY_TOLERANCE_KIB (the allocator keeps or
# returns a few pages as it likes; a leak of one screen picture per capture, 5 MiB at 1280x1024,
# or of one kilobyte per capture over the run, is far above it). The script prints both lines and
# the differences, and fails (exit 1) on any growth.
#
#   bench/soak.sh x11|kwin|mutter|wine [BUILD_DIR]
#       BUILD_DIR: the default preset's build (build/default); for wine the windows preset's
#       (build/windows). As root for kwin and mutter (the sessions run as a test user).
#   CAPTURES=1000 WARM_UP=100 MEMORY_TOLERANCE_KIB=1024 are the defaults; the test command runs
#   CAPTURES=100 WARM_UP=20.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
backend=${1:?x11, kwin, mutter or wine}
captures=${CAPTURES:-1000}
warm_up=${WARM_UP:-100}
tolerance=${MEMORY_TOLERANCE_KIB:-1024}
if [ "$backend" = wine ]; then
  preset=windows
  soak=velmorix_win32_soak.exe
else
  preset=default
  soak=platform/qt/velmorix_soak
fi
build=${2:-$repo/build/$preset}
[ -d "$build" ] && build=$(cd "$build" && pwd)
soak=$build/$soak
if [ ! -f "$soak" ]; then
  echo "missing $soak: build it first (cmake --build --preset $preset)" >&2
  # Like the other tests of Velmorix.exe, the test skips itself without the windows build.
  [ "$backend" = wine ] && exit 77
  exit 1
fi

# Runs COMMAND... in a fresh folder inside the folder that the environment variable VARIABLE
# names (the session's own): bash -c "$in_session_folder" soak VARIABLE COMMAND...
# shellcheck disable=SC2016  # expanded by that bash, inside the session
in_session_folder='folder=${!1}/soak; shift; mkdir -p "$folder" && cd "$folder" && exec "$@"'

# Exit 77 (a skipped test) where the session cannot be had.
needs() {
  local tool
  for tool; do command -v "$tool" >/dev/null || { echo "soak: $tool is missing: skipped" >&2; exit 77; }; done
}

counts=$(mktemp)
trap 'rm -f -- "$counts"' EXIT
# The desktop sessions run as a test user, who may not enter the build tree: it runs copies.
# shellcheck source=tests/wayland/session-files.sh
source "$repo/tests/wayland/session-files.sh"
for_session() { # FILE: prints the path of a copy the session's user can run
  [ -n "${session_copies:-}" ] || { session_copies=$(mktemp -d); chmod 755 "$session_copies"; }
  copy_for_session "$session_copies" "$1"
  echo "$session_copies/$(basename -- "$1")"
}
echo "soak on $backend: $captures captures, counted after $warm_up and after $captures ($(nproc) cores)"
case "$backend" in
  x11)
    needs Xvfb
    # shellcheck source=scripts/private-xvfb.sh
    source "$repo/scripts/private-xvfb.sh"
    trap 'cleanup; rm -f -- "$counts"' EXIT
    start_private_xvfb 1280x1024
    (cd "$scratch" && "$soak" "$warm_up" "$captures") | tee "$counts"
    ;;
  kwin)
    needs kwin_wayland Xwayland dbus-run-session
    soak=$(for_session "$soak")
    trap 'rm -rf -- "$counts" "$(dirname -- "$soak")"' EXIT
    "$repo/tests/wayland/kwin-session.sh" --allow-dbus "$soak=org.kde.KWin.ScreenShot2" -- \
      env VELMORIX_SESSION=kwin bash -c "$in_session_folder" soak KWIN_SESSION_DIR "$soak" "$warm_up" "$captures" |
      tee "$counts"
    ;;
  mutter)
    needs mutter Xwayland dbus-run-session pipewire wireplumber pw-dump
    # The pointer is moved once, so that mutter has a pointer and its screen cast a cursor.
    soak=$(for_session "$soak")
    pointer=$(dirname -- "$soak")/velmorix-remote-input
    copy_for_session "$(dirname -- "$soak")" "$build/tests/wayland/gnome/velmorix-remote-input"
    trap 'rm -rf -- "$counts" "$(dirname -- "$soak")"' EXIT
    "$repo/tests/wayland/gnome/mutter-session.sh" -- "$pointer" move 400 300 ";" run \
      env VELMORIX_SESSION=mutter QT_QPA_PLATFORM=xcb bash -c "$in_session_folder" soak MUTTER_SESSION_DIR \
      "$soak" "$warm_up" "$captures" | tee "$counts"
    ;;
  wine)
    needs openbox
    session=$(mktemp -d)
    window_manager=""
    trap 'rm -f -- "$counts"; [ -z "$window_manager" ] || kill "$window_manager"; "$repo/tests/e2e/wine-session.sh" stop "$session"' EXIT
    # A smaller screen than the other sessions': under Wine each capture's pixels cost several
    # times what they cost natively, and the count of what leaks does not depend on the size.
    # A window manager: with none, Wine waits 2 s for one at each hiding of the window.
    "$repo/tests/e2e/wine-session.sh" start "$session" 800x600
    DISPLAY=":$(head -n1 "$session/display")" openbox >/dev/null 2>&1 &
    window_manager=$!
    mkdir "$session/work"
    (cd "$session/work" && "$repo/tests/e2e/wine-session.sh" run "$session" "$soak" "$warm_up" "$captures") |
      tr -d '\r' | tee "$counts"
    ;;
  *)
    echo "unknown backend $backend: x11, kwin, mutter or wine" >&2
    exit 2
    ;;
esac

# The two lines "after N captures: NAME VALUE ...": every count equal, memory (NAME ending in
# -kib) grown by at most the tolerance. Other lines of the program are shown, not judged.
awk -v tolerance="$tolerance" '
  /^after [0-9]+ captures:/ {
    lines++
    at[lines] = $2
    for (i = 4; i < NF; i += 2) { value[lines, $i] = $(i + 1); if (lines == 1) names[++n] = $i }
  }
  END {
    if (lines != 2) { print "soak: the program did not give its two counts" > "/dev/stderr"; exit 1 }
    printf "%-18s %14s %14s %10s\n", "", "after " at[1], "after " at[2], "change"
    for (k = 1; k <= n; k++) {
      name = names[k]
      change = value[2, name] - value[1, name]
      verdict = ""
      if (name ~ /-kib$/) { if (change > tolerance) verdict = "  grew by more than " tolerance " KiB" }
      else if (change != 0) verdict = "  not equal"
      if (verdict != "") failed = 1
      printf "%-18s %14s %14s %+10d%s\n", name, value[1, name], value[2, name], change, verdict
    }
    if (failed) { print "soak: the program holds more after " at[2] " captures than after " at[1] > "/dev/stderr"; exit 1 }
    print "soak: nothing grew"
  }' "$counts"
