# Sourced by the package tests: how a check fails, and the steps they share.
kWindowTitle='^ Velmorix\.exe$'
# Written by the program at its first start in a folder (the display scale): it shows which
# folder the program works in.
kScaleFile=screen_copy_1st_0574_0207.bin

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# same WHAT EXPECTED ACTUAL
same() {
  [ "$2" == "$3" ] || fail "$1: expected
$2
but found
$3"
}

# contains WHAT TEXT PART
contains() {
  [[ "$2" == *"$3"* ]] || fail "$1: \"$3\" is not in
$2"
}

# The Linux program's command line: --version and --help answer in one line, anything else
# is refused with status 2 before the program looks for a display. The display named here does
# not exist, so a program that went on to start would say so and end with status 1 instead.
check_command_line() {
  local program=$1 version=$2
  # arguments | exit status | standard output (a pattern) | part of standard error
  local cases=(
    "--version|0|velmorix $version|"
    "--help|0|Usage: velmorix *--from-menu*--capture*--forget*--version*--help*: full-screen screenshots*|"
    "--verbose|2||unknown argument \"--verbose\""
    "-h|2||unknown argument \"-h\""
    "--version extra|2||unknown argument \"extra\""
    "--from-menu extra|2||unknown argument \"extra\""
    "--capture extra|2||unknown argument \"extra\""
    "--forget extra|2||unknown argument \"extra\""
    "|1||no X display"
  )
  local errors row arguments status output error actual_status actual_output actual_error
  errors=$(mktemp)
  for row in "${cases[@]}"; do
    IFS='|' read -r arguments status output error <<<"$row"
    actual_status=0
    # shellcheck disable=SC2086 # the arguments are words
    actual_output=$(DISPLAY=:99999 "$program" $arguments 2>"$errors") || actual_status=$?
    actual_error=$(cat "$errors")
    same "exit status of velmorix $arguments" "$status" "$actual_status"
    # shellcheck disable=SC2053 # a pattern
    [[ "$actual_output" == $output && "$actual_output" != *$'\n'* ]] ||
      fail "output of velmorix $arguments: expected one line like \"$output\", found \"$actual_output\""
    if [ -n "$error" ]; then
      contains "error of velmorix $arguments" "$actual_error" "$error"
    else
      same "error of velmorix $arguments" "" "$actual_error"
    fi
  done
  rm -f "$errors"
}

# wait_for_window WHAT LOG: the program's window is shown on $DISPLAY within 30 s.
wait_for_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "$kWindowTitle" >/dev/null || {
    cat "$2" >&2
    fail "$1: no window"
  }
  sleep 1  # painted
}

# wait_for_file FILE WHAT: the file is there within 10 s.
wait_for_file() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: no $1"
}

# Ends $program_pid as a logout does, and waits for it.
end_program() {
  kill "$program_pid"
  wait "$program_pid" || true
  program_pid=""
}
