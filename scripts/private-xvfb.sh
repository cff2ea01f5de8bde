# Sourced by the scripts that need a private X server. It makes a scratch folder ($scratch)
# and, on exit, stops the program ($program_pid, when the caller sets it) and the server and
# removes the folder. start_private_xvfb WIDTHxHEIGHT starts Xvfb on a free display number
# and exports DISPLAY; -noreset keeps the root background when the last client leaves.
scratch="$(mktemp -d)"
xvfb_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start_private_xvfb() {
  local size="$1" number_file
  number_file="$(mktemp)"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset 5>"$number_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    grep -q . "$number_file" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q . "$number_file"; then
    rm -f "$number_file"
    echo "Xvfb did not start." >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$number_file")"
  unset WAYLAND_DISPLAY
  rm -f "$number_file"
}
