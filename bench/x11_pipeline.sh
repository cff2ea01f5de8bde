#!/usr/bin/env bash
# The Linux program on a real X server (a private Xvfb, 1920x1080): the tick and the capture
# pipeline without their fixed waits against scrot, the window-up time, the CPU used while
# idle and the resident memory. Run by hand; it prints figures, it asserts nothing.
#
#   bench/x11_pipeline.sh [BUILD_DIR]     (default: build/default)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build/default}" && pwd)"
program="$build/platform/qt/velmorix"
bench="$build/platform/qt/velmorix_x11_bench"
for needed in "$program" "$bench"; do
  [ -x "$needed" ] || { echo "missing $needed: build first (cmake --build --preset default)" >&2; exit 1; }
done
for tool in Xvfb xdotool scrot; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-dependencies.sh)" >&2; exit 1; }
done

source "$repo/scripts/private-xvfb.sh"
start_private_xvfb 1920x1080
echo "Xvfb $DISPLAY 1920x1080x24, $(nproc) cores"
echo

echo "== tick and capture pipeline"
mkdir "$scratch/bench"
(cd "$scratch/bench" && "$bench" 7 2>/dev/null)
echo

echo "== the program itself"
mkdir "$scratch/run"
cd "$scratch/run"
start_ns=$(date +%s%N)
"$program" >/dev/null 2>&1 &
program_pid=$!
for _ in $(seq 1000); do
  xdotool search --onlyvisible --name '^ Velmorix\.exe$' >/dev/null 2>&1 && break
  sleep 0.01
done
xdotool search --onlyvisible --name '^ Velmorix\.exe$' >/dev/null 2>&1 || { echo "the window did not appear" >&2; exit 1; }
up_ns=$(date +%s%N)
printf "window up after start:        %6d ms\n" $(((up_ns - start_ns) / 1000000))

sleep 2
# CPU time of all the program's threads in nanoseconds (schedstat is exact; the jiffies of
# /proc/PID/stat count in steps of 10 ms).
cpu_ns() { cat /proc/"$program_pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
before=$(cpu_ns)
sleep 30
after=$(cpu_ns)
awk -v ns=$((after - before)) 'BEGIN { printf "idle CPU over 30 s:           %6.2f %% of one core\n", 100 * ns / 1e9 / 30 }'
awk '/VmRSS/ { printf "resident memory:              %6.1f MiB\n", $2 / 1024 }' "/proc/$program_pid/status"
