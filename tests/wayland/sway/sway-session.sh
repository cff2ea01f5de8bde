#!/usr/bin/env bash
# Runs one command inside a fresh headless sway session (sway 1.7 on wlroots 0.15: the headless
# backend with the pixman renderer, XWayland) and tears the session down afterwards, also when
# the command fails or the script is interrupted. The script's exit code is the command's.
#
# usage: sway-session.sh [options] [--] COMMAND [ARGS...]
#   --prefix DIR   DIR/share goes first into XDG_DATA_DIRS (a `cmake --install --prefix DIR`);
#                  repeatable
#   --size WxH     each output's size (default 1280x1024)
#   --outputs N    1 or 2 outputs (default 1); the second one sits right of the first
#   --user NAME    when run as root: the user the session runs as
#                  (default velmorix-test, created when missing)
#   --log FILE     copies sway's own output to FILE at the end
#   --keep         leaves the session's folder in place (its path goes to stderr)
#
# The command runs as that user (as the caller when not root) in the caller's folder, with
# the caller's environment plus: WAYLAND_DISPLAY, DISPLAY (XWayland), SWAYSOCK (sway's IPC
# socket, for swaymsg), DBUS_SESSION_BUS_ADDRESS (the session's own bus), XDG_RUNTIME_DIR,
# XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=sway, XDG_DATA_DIRS, XDG_CONFIG_HOME,
# XDG_CACHE_HOME, HOME and SWAY_SESSION_DIR (a folder the command may write to; removed at the
# end). sway's configuration is $XDG_CONFIG_HOME/sway/config, written here (no bar, no
# wallpaper, the outputs, XWayland started at once); `swaymsg reload` reads it again.
#
# Why it is done this way:
# - sway refuses to run as root: it runs as a plain user in its own D-Bus session
#   (dbus-run-session), the way a desktop session has it.
# - WLR_BACKENDS=headless with WLR_RENDERER=pixman needs no GPU and no DRM device;
#   WLR_LIBINPUT_NO_DEVICES=1 lets sway start with no input device at all (the tests bring
#   virtual ones); WLR_HEADLESS_OUTPUTS gives the number of outputs.
# - sway makes its IPC socket's name from its own process id; the session's helper asks sway
#   (`swaymsg exec`) for the environment its children get, which names the Wayland display,
#   the X display and the socket, and hands it over once XWayland manages windows.
# - Every process of the session carries VELMORIX_SWAY_SESSION (a value of this run's own) in
#   its environment; at the end each one still running is ended by its id, so nothing is left
#   behind. A watchdog does the same if this script is killed outright.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
session_tag=sway
session_marker_name=VELMORIX_SWAY_SESSION
# shellcheck source=../session-common.sh
source "$here/../session-common.sh"

width=1280
height=1024
outputs=1
prefixes=()
user_name="velmorix-test"

while [[ $# -gt 0 ]]; do
  case $1 in
    --prefix) [[ $# -ge 2 ]] || die "--prefix needs a folder"; prefixes+=("$(readlink -f -- "$2")"); shift 2 ;;
    --size)
      [[ $# -ge 2 && $2 =~ ^([0-9]+)x([0-9]+)$ ]] || die "--size needs WxH"
      width=${BASH_REMATCH[1]}
      height=${BASH_REMATCH[2]}
      shift 2 ;;
    --outputs) [[ $# -ge 2 && $2 =~ ^[12]$ ]] || die "--outputs needs 1 or 2"; outputs=$2; shift 2 ;;
    --user) [[ $# -ge 2 ]] || die "--user needs a name"; user_name=$2; shift 2 ;;
    --log) [[ $# -ge 2 ]] || die "--log needs a file"; log_copy=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    --) shift; break ;;
    -*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || die "no command given (see --help)"

for tool in sway swaymsg Xwayland dbus-run-session xprop setpriv; do
  command -v "$tool" >/dev/null || die "$tool is missing (see the test set of scripts/install-dependencies.sh)"
done

session_prepare_user "$user_name"
session_make_folder
session_start_watchdog
session_install_traps
session_log=$dir/sway.log

# The configuration: nothing drawn but the windows (no bar; no wallpaper program: sway may
# start swaybg when it applies output settings, "-" turns that off; the background stays
# sway's own colour), the outputs side by side, XWayland at once.
mkdir -p "$dir/home/.config/sway"
{
  echo "# written by sway-session.sh"
  echo "xwayland force"
  echo "swaybg_command -"
  echo "output HEADLESS-1 mode ${width}x$height position 0 0 scale 1"
  [[ $outputs -eq 1 ]] || echo "output HEADLESS-2 mode ${width}x$height position $width 0 scale 1"
  echo "default_border none"
  echo "default_floating_border none"
  echo "focus_follows_mouse yes"
} >"$dir/home/.config/sway/config"
session_give "$dir/home/.config"

# The helper dbus-run-session runs: starts sway, hands the session's environment over once
# XWayland manages windows, and waits for the stop word.
cat >"$dir/session-helper.sh" <<'HELPER'
#!/usr/bin/env bash
set -u
dir=$1
fail() { echo "sway-session helper: $*" >&2; exit 1; }
sway --config "$XDG_CONFIG_HOME/sway/config" &
sway=$!
waitfor() { # description, then a command that must succeed within a minute
  local what=$1 _
  shift
  for _ in $(seq 1 600); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$sway" 2>/dev/null || fail "sway ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what within a minute"
}
socket_of_sway() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.$sway.sock"; }
waitfor "IPC socket" socket_of_sway
SWAYSOCK=$(socket_of_sway | head -n1)
export SWAYSOCK
waitfor "answer on the IPC socket" swaymsg -t get_version
# sway's children get WAYLAND_DISPLAY, DISPLAY and SWAYSOCK: one of them writes them down.
swaymsg exec "env -0 >'$dir/work/.env.sway'" >/dev/null
waitfor "environment of sway's children" test -s "$dir/work/.env.sway"
display=$(tr '\0' '\n' <"$dir/work/.env.sway" | sed -n 's/^DISPLAY=//p')
wayland=$(tr '\0' '\n' <"$dir/work/.env.sway" | sed -n 's/^WAYLAND_DISPLAY=//p')
rm -f "$dir/work/.env.sway"
[[ -n $display && -n $wayland ]] || fail "sway's children get no DISPLAY or WAYLAND_DISPLAY"
waitfor "window manager on XWayland" env DISPLAY="$display" xprop -root -notype _NET_SUPPORTING_WM_CHECK
WAYLAND_DISPLAY=$wayland DISPLAY=$display env -0 >"$dir/work/.session.env.tmp"
mv "$dir/work/.session.env.tmp" "$dir/work/.session.env"
exec 3<>"$dir/stop.fifo"
read -r _ <&3
swaymsg exit >/dev/null 2>&1 || kill -TERM "$sway" 2>/dev/null
wait "$sway"
exit 0
HELPER
chmod 755 "$dir/session-helper.sh"

data_dirs=""
for prefix in "${prefixes[@]}"; do data_dirs+="$prefix/share:"; done
data_dirs+="/usr/local/share:/usr/share"

session_env=(
  "$session_marker_name=$session_marker"
  "HOME=$dir/home"
  "XDG_RUNTIME_DIR=$dir/runtime"
  "XDG_CONFIG_HOME=$dir/home/.config"
  "XDG_CACHE_HOME=$dir/home/.cache"
  "XDG_DATA_HOME=$dir/home/.local/share"
  "XDG_DATA_DIRS=$data_dirs"
  "XDG_CONFIG_DIRS=/etc/xdg"
  "XDG_SESSION_TYPE=wayland"
  "XDG_CURRENT_DESKTOP=sway"
  "SWAY_SESSION_DIR=$dir/work"
)
sway_env=(
  "WLR_BACKENDS=headless"
  "WLR_RENDERER=pixman"
  "WLR_LIBINPUT_NO_DEVICES=1"
  "WLR_HEADLESS_OUTPUTS=$outputs"
)

"${session_clean_env[@]}" -u SWAYSOCK -u I3SOCK "${session_env[@]}" "${sway_env[@]}" "${as_user[@]}" \
  dbus-run-session -- "$dir/session-helper.sh" "$dir" \
  </dev/null >"$dir/sway.log" 2>&1 &
session_pid=$!

status=0
session_run_command "$@" || status=$?
exit "$status"
