#!/usr/bin/env bash
# The Linux program in a headless KDE Plasma Wayland session (KWin 5.27, tests/wayland/
# kwin-session.sh): the capture pipeline without its fixed waits with KWin's source against
# ScreenShot2's own time for the workspace, and the same benchmark on the session's XWayland
# server (the X11 source) in the same run, so that the program's work on top of the grab can be
# compared; then the CPU that the program and KWin use together while the program idles with its
# lamp blinking, and the resident memory. Run by hand (as root: the session runs as a test
# user); it prints figures, it asserts nothing.
#
#   bench/kwin_pipeline.sh [BUILD_DIR]       (default: build/default)
#   SIZE=3840x2160 IDLE_SECONDS=60 ROUNDS=9 change what it measures.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build/default}" && pwd)"
size="${SIZE:-1280x1024}"
export IDLE_SECONDS="${IDLE_SECONDS:-30}" ROUNDS="${ROUNDS:-9}"
program="$build/platform/qt/velmorix"
bench="$build/platform/qt/velmorix_x11_bench"
for needed in "$program" "$bench"; do
  [ -x "$needed" ] || { echo "missing $needed: build first (cmake --build --preset default)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-kwin-bench.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
cat >"$scratch/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
program=$1
bench=$2
work=$KWIN_SESSION_DIR
mkdir -p "$work/x11" "$work/kwin" "$work/idle"
echo "== the same capture on the session's XWayland server (X11 source)"
(cd "$work/x11" && VELMORIX_SESSION=x11 "$bench" "$ROUNDS" 2>/dev/null) | tee "$work/x11.figures"
echo
echo "== KWin's source (ScreenShot2, KWin's pointer, the Wayland clipboard)"
(cd "$work/kwin" && VELMORIX_SESSION=kwin "$bench" "$ROUNDS" 2>/dev/null) | tee "$work/kwin.figures"
echo
on_top() { awk '/^work on top of the grab/ { print $(NF - 1) }' "$1"; }
median_of() { awk -v what="$1" 'index($0, what) == 1 { for (i = 1; i < NF; ++i) if ($i == "median") print $(i + 1) }' "$2"; }
awk -v kwin="$(on_top "$work/kwin.figures")" -v x11="$(on_top "$work/x11.figures")" 'BEGIN {
  printf "work on top of the grab, KWin %.1f ms / X11 %.1f ms: %.2f\n", kwin, x11, kwin / x11 }'
awk -v capture="$(median_of "steady-state capture" "$work/kwin.figures")" \
    -v shot="$(median_of "ScreenShot2 CaptureWorkspace alone" "$work/kwin.figures")" 'BEGIN {
  printf "capture without waits %.1f ms / ScreenShot2 alone %.1f ms: %.2f\n", capture, shot, capture / shot }'

echo
echo "== the program idle, its lamp blinking (KWin's source)"
cd "$work/idle"
"$program" >/dev/null 2>&1 &
program_pid=$!
sleep 5
kwin_pid=$(pgrep -u "$(id -u)" -x kwin_wayland | head -n1)
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d\n", sum }'; }
program_before=$(cpu_ns "$program_pid")
kwin_before=$(cpu_ns "$kwin_pid")
sleep "$IDLE_SECONDS"
program_after=$(cpu_ns "$program_pid")
kwin_after=$(cpu_ns "$kwin_pid")
awk -v p=$((program_after - program_before)) -v k=$((kwin_after - kwin_before)) -v s="$IDLE_SECONDS" 'BEGIN {
  printf "idle CPU over %d s: program %.2f %%, KWin %.2f %%, together %.2f %% of one core\n",
    s, 100 * p / 1e9 / s, 100 * k / 1e9 / s, 100 * (p + k) / 1e9 / s }'
awk '/VmRSS/ { printf "resident memory (idle): %.1f MiB\n", $2 / 1024 }' "/proc/$program_pid/status"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

# The yardstick: what KWin spends on a client that changes a small area once a second. In this
# session KWin renders in software, and each frame costs it the same whoever asks for it.
if command -v xclock >/dev/null; then
  xclock -digital -update 1 -geometry 200x30+10+10 >/dev/null 2>&1 &
  clock_pid=$!
  sleep 3
  kwin_before=$(cpu_ns "$kwin_pid")
  sleep "$IDLE_SECONDS"
  kwin_after=$(cpu_ns "$kwin_pid")
  kill "$clock_pid"
  awk -v k=$((kwin_after - kwin_before)) -v s="$IDLE_SECONDS" 'BEGIN {
    printf "yardstick: KWin for xclock updating once a second: %.2f %% of one core\n", 100 * k / 1e9 / s }'
fi
INSIDE
chmod 755 "$scratch/inside.sh"
echo "KWin session $size, $(nproc) cores"
"$repo/tests/wayland/kwin-session.sh" --size "$size" \
  --allow-dbus "$bench=org.kde.KWin.ScreenShot2" --allow-dbus "$program=org.kde.KWin.ScreenShot2" \
  -- "$scratch/inside.sh" "$program" "$bench"
