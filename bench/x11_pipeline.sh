#!/usr/bin/env bash
# The Linux program on a real X server (a private Xvfb), at 1920x1080 and at 3840x2160: the
# tick and the capture pipeline without their fixed waits against scrot in the same run (the
# first capture of a fresh process, the steady state, the time of each step, the resident
# memory after 20 and 200 captures), then at 1920x1080 the window-up time, the CPU used while
# idle with the window shown and the resident memory. Run by hand; it prints figures, it
# asserts nothing.
#
#   bench/x11_pipeline.sh [BUILD_DIR]     (default: build/default)
#   IDLE_SECONDS=60 FIRST_RUNS=5 ROUNDS=9 change how long it measures.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build/default}" && pwd)"
program="$build/platform/qt/velmorix"
bench="$build/platform/qt/velmorix_x11_bench"
idle_seconds="${IDLE_SECONDS:-60}"
first_runs="${FIRST_RUNS:-5}"
rounds="${ROUNDS:-9}"
for needed in "$program" "$bench"; do
  [ -x "$needed" ] || { echo "missing $needed: build first (cmake --build --preset default)" >&2; exit 1; }
done
for tool in Xvfb xdotool scrot; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-dependencies.sh)" >&2; exit 1; }
done

source "$repo/scripts/private-xvfb.sh"

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# The value after "median" on the line that starts with $1.
median_of() { awk -v what="$1" 'index($0, what) == 1 { for (i = 1; i < NF; ++i) if ($i == "median") print $(i + 1) }' "$2"; }

declare -A steady
for size in 1920x1080 3840x2160; do
  start_private_xvfb "$size"
  echo "== $size (Xvfb $DISPLAY, depth 24, $(nproc) cores)"
  mkdir -p "$scratch/$size/first" "$scratch/$size/bench"

  # Each first capture in a fresh process, in one folder: the files of the earlier ones exist,
  # as they do for a user who starts the program again.
  firsts=()
  for _ in $(seq "$first_runs"); do
    firsts+=("$(cd "$scratch/$size/first" && "$bench" --first-capture 2>/dev/null | awk '/^first capture/ { print $3 }')")
  done
  first_median=$(printf '%s\n' "${firsts[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

  (cd "$scratch/$size/bench" && "$bench" "$rounds" 2>/dev/null) | tee "$scratch/$size/figures"
  steady[$size]=$(median_of "steady-state capture" "$scratch/$size/figures")
  scrot_median=$(median_of "scrot -o -p" "$scratch/$size/figures")
  echo
  echo "first capture, fresh process (${first_runs} runs, ms): ${firsts[*]}"
  awk -v first="$first_median" -v scrot="$scrot_median" -v steady="${steady[$size]}" 'BEGIN {
    printf "first capture median %.1f ms / scrot %.1f ms: %.2f\n", first, scrot, first / scrot
    printf "steady-state capture %.1f ms / scrot %.1f ms: %.2f\n", steady, scrot, steady / scrot }'
  echo
  stop_xvfb
done
awk -v big="${steady[3840x2160]}" -v small="${steady[1920x1080]}" 'BEGIN {
  printf "steady state 3840x2160 / 1920x1080: %.2f (4 times the pixels)\n\n", big / small }'

echo "== the program itself, 1920x1080"
start_private_xvfb 1920x1080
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
# A tick costs little work but a few thread wake-ups, whose price on a shared virtual machine
# varies from minute to minute: besides the whole span, the median and range of its 10 s windows.
window_seconds=10
windows=$(( idle_seconds / window_seconds > 0 ? idle_seconds / window_seconds : 1 ))
first=$(cpu_ns)
before=$first
window_shares=()
for _ in $(seq "$windows"); do
  sleep "$window_seconds"
  now=$(cpu_ns)
  window_shares+=("$(awk -v ns=$((now - before)) -v s="$window_seconds" 'BEGIN { printf "%.3f", 100 * ns / 1e9 / s }')")
  before=$now
done
awk -v ns=$((before - first)) -v s=$((windows * window_seconds)) 'BEGIN { printf "idle CPU over %d s:           %6.2f %% of one core\n", s, 100 * ns / 1e9 / s }'
printf '%s\n' "${window_shares[@]}" | sort -g | awk -v w="$window_seconds" '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "  in %d windows of %d s:        median %.2f %%, from %.2f to %.2f %%\n", NR, w, m, v[1], v[NR] }'
awk '/VmRSS/ { printf "resident memory (idle):       %6.1f MiB\n", $2 / 1024 }' "/proc/$program_pid/status"
