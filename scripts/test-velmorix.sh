#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test: the behaviour tests on
# the simulated desktop, the Windows backend's own tests under Wine, the end-to-end tests of
# the Linux program on a private X server and of Velmorix.exe under Wine on one, the release
# files (label `package`: each preset's first package test builds its `package` target, the
# others install and check what it made), then the behaviour tests again in a build with the
# address and undefined-behaviour sanitizers, and each reader of outside bytes under the fuzzer
# for a minute (label `fuzz`: a crash, a leak, a sanitizer's report or a broken rule fails it).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh test

# The tests leave the machine as they found it: every process they start carries this run's
# marker in its environment, and at the end any still running is named and ended (by its id),
# and D-Bus sockets and Wine server folders that appeared in the temporary folder and belong to
# nothing running are named; either fails the run.
VELMORIX_TEST_RUN="$$-$(date +%s%N)"
export VELMORIX_TEST_RUN
temporary_leftovers() {
  local entry
  for entry in /tmp/dbus-* "${TMPDIR:-/tmp}"/wine-*; do
    [ -e "$entry" ] || continue
    # A bus that still listens, a Wine server that still runs: a running program's, not a leftover.
    if [ -S "$entry" ] && awk -v path="$entry" '$NF == path { found = 1 } END { exit !found }' /proc/net/unix; then
      continue
    fi
    if compgen -G "$entry/server-*/socket" >/dev/null; then continue; fi
    echo "$entry"
  done | sort
}
marked_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; then continue; fi
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "VELMORIX_TEST_RUN=$VELMORIX_TEST_RUN"; then
      echo "$pid"
    fi
  done
}
check_leftovers() {
  local status=$? left pids
  left=$(comm -13 <(echo "$leftovers_before") <(temporary_leftovers))
  if [ -n "$left" ]; then
    printf 'test-velmorix: the tests left these behind in the temporary folder:\n%s\n' "$left" >&2
    status=1
  fi
  pids=$(marked_processes)
  if [ -n "$pids" ]; then
    echo "test-velmorix: the tests left these processes running; they are ended now:" >&2
    # shellcheck disable=SC2086
    ps -o pid=,args= -p "$(echo $pids | tr ' ' ,)" >&2 || true
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    sleep 2
    # shellcheck disable=SC2046
    kill -KILL $(marked_processes) 2>/dev/null || true
    status=1
  fi
  exit "$status"
}
leftovers_before=$(temporary_leftovers)
trap check_leftovers EXIT

cmake --preset default
cmake --build --preset default

# The Windows program, cross-built with mingw-w64; the end-to-end tests of the default preset
# run this build's Velmorix.exe.
cmake --preset windows
cmake --build --preset windows
ctest --preset windows

ctest --preset default

# The behaviour tests once more with AddressSanitizer and UndefinedBehaviorSanitizer, with the
# desktop trigger's tests (the edits of the user's kwinrc and GNOME shortcuts among them).
cmake --preset sanitize
cmake --build --preset sanitize --target velmorix_unit_tests velmorix_qt_tests velmorix_qt_trigger_tests
ctest --preset sanitize -L unit

# Every reader of outside bytes under libFuzzer with the same sanitizers, from its seeds.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
