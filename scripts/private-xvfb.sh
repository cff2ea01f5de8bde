# Sourced by the scripts that need a private X server: start_private_xvfb WIDTHxHEIGHT starts
# Xvfb on a free display number, sets xvfb_pid and exports DISPLAY. The caller stops it.
# -noreset keeps the root background when the last client leaves.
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
