# The checks of the Wayland session scripts, sourced by the part of each that runs inside the
# session: PASS/FAIL lines counted in `passed` and `failed`, and waits that end (a hang fails).
# shellcheck shell=bash
passed=0
failed=0
check() { # description, then a command that must succeed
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
# Waits (at most 20 s, so that a hang ends) until file $1 has a line matching $2.
saw_in() {
  local i
  for i in $(seq 1 200); do
    grep -Eq -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Retries a command (at most 20 s, so that a hang ends) until it succeeds.
eventually() {
  local i
  for i in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
