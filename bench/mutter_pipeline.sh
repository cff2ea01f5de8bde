#!/usr/bin/env bash
# The Linux program in a headless GNOME Wayland session (mutter --headless with a virtual
# monitor, pipewire and wireplumber: tests/wayland/gnome/mutter-session.sh): the capture
# pipeline without its fixed waits with mutter's source against mutter's screen cast to its first
# frame in the same run, and the same benchmark on the session's XWayland server (the X11
# source); then the CPU that the program and mutter use together while the program idles with its
# lamp blinking, against mutter alone and mutter with a clock updating once a second, and the
# resident memory. Run by hand (as root: the session runs as a test user); it prints figures, it
# asserts nothing.
#
#   bench/mutter_pipeline.sh [BUILD_DIR]       (default: build/default)
#   SIZE=3840x2160 IDLE_SECONDS=60 ROUNDS=9 change what it measures; IDLE_ONLY=1 leaves out the
#   captures.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build/default}" && pwd)"
size="${SIZE:-1280x1024}"
export IDLE_SECONDS="${IDLE_SECONDS:-30}" ROUNDS="${ROUNDS:-9}" IDLE_ONLY="${IDLE_ONLY:-0}"
program="$build/platform/qt/velmorix"
bench="$build/platform/qt/velmorix_x11_bench"
pointer="$build/tests/wayland/gnome/velmorix-remote-input"
for needed in "$program" "$bench" "$pointer"; do
  [ -x "$needed" ] || { echo "missing $needed: build first (cmake --build --preset default)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-mutter-bench.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
cat >"$scratch/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
program=$1
bench=$2
work=$MUTTER_SESSION_DIR
export QT_QPA_PLATFORM=xcb
mkdir -p "$work/x11" "$work/mutter" "$work/idle"
if [ "$IDLE_ONLY" != 1 ]; then
echo "== the same capture on the session's XWayland server (X11 source)"
(cd "$work/x11" && VELMORIX_SESSION=x11 "$bench" "$ROUNDS" 2>/dev/null) | tee "$work/x11.figures"
echo
echo "== mutter's source (ScreenCast and PipeWire, the X11 clipboard)"
(cd "$work/mutter" && VELMORIX_SESSION=mutter "$bench" "$ROUNDS" 2>/dev/null) | tee "$work/mutter.figures"
echo
on_top() { awk '/^work on top of the grab/ { print $(NF - 1) }' "$1"; }
median_of() { awk -v what="$1" 'index($0, what) == 1 { for (i = 1; i < NF; ++i) if ($i == "median") print $(i + 1) }' "$2"; }
awk -v mutter="$(on_top "$work/mutter.figures")" -v x11="$(on_top "$work/x11.figures")" 'BEGIN {
  printf "work on top of the grab, mutter %.1f ms / X11 %.1f ms: %.2f\n", mutter, x11, mutter / x11 }'
awk -v capture="$(median_of "steady-state capture" "$work/mutter.figures")" \
    -v frame="$(median_of "mutter ScreenCast to the first frame alone" "$work/mutter.figures")" 'BEGIN {
  printf "capture without waits %.1f ms / screen cast to the first frame alone %.1f ms: %.2f\n",
    capture, frame, capture / frame }'
fi

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }
mutter_pid=$MUTTER_PID
# mutter's own CPU over the idle time while COMMAND... runs (none: mutter alone).
mutter_over_idle() {
  local before after
  before=$(cpu_ns "$mutter_pid")
  sleep "$IDLE_SECONDS"
  after=$(cpu_ns "$mutter_pid")
  echo $((after - before))
}

echo
echo "== yardsticks: mutter alone, and with xclock updating once a second"
alone=$(mutter_over_idle)
xclock -digital -update 1 -geometry 200x30+10+10 >/dev/null 2>&1 &
clock_pid=$!
sleep 3
with_clock=$(mutter_over_idle)
kill "$clock_pid"
wait "$clock_pid" 2>/dev/null || true
awk -v a="$alone" -v c="$with_clock" -v s="$IDLE_SECONDS" 'BEGIN {
  printf "mutter alone %.2f %%, mutter with xclock %.2f %% of one core\n", 100 * a / 1e9 / s, 100 * c / 1e9 / s }'

# The program idle with SOURCE's source: its CPU and mutter's over the idle time.
idle_with() {
  local source=$1 program_pid program_before program_after mutter_used
  cd "$work/idle"
  VELMORIX_SESSION=$source "$program" >/dev/null 2>&1 &
  program_pid=$!
  sleep 5
  program_before=$(cpu_ns "$program_pid")
  mutter_used=$(mutter_over_idle)
  program_after=$(cpu_ns "$program_pid")
  awk -v p=$((program_after - program_before)) -v m="$mutter_used" -v s="$IDLE_SECONDS" -v what="$source" 'BEGIN {
    printf "idle CPU over %d s, %s source: program %.2f %%, mutter %.2f %%, together %.2f %% of one core\n", s,
      what, 100 * p / 1e9 / s, 100 * m / 1e9 / s, 100 * (p + m) / 1e9 / s }'
  awk '/VmRSS/ { printf "resident memory (idle): %.1f MiB\n", $2 / 1024 }' "/proc/$program_pid/status"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
}
echo
echo "== the program idle, its lamp blinking: mutter's source (a screen cast only while the pointer"
echo "   moves; it rests here), and as a yardstick the X11 source (no screen cast at all)"
idle_with mutter
idle_with x11
INSIDE
chmod 755 "$scratch/inside.sh"
echo "mutter session $size, $(nproc) cores"
# The pointer is moved once, so that mutter has a pointer and its screen cast a cursor.
"$repo/tests/wayland/gnome/mutter-session.sh" --size "$size" \
  -- "$pointer" move 400 300 ";" run "$scratch/inside.sh" "$program" "$bench"
