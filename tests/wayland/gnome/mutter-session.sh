#!/usr/bin/env bash
# Runs one command inside a headless GNOME Wayland session (mutter --headless with a virtual
# monitor, XWayland, PipeWire and WirePlumber for mutter's screen casts) and tears the session
# down afterwards, also when the command fails or the script is interrupted. The script's exit
# code is the command's.
#
# usage: mutter-session.sh [options] [--] COMMAND [ARGS...]
#   --prefix DIR   DIR/share goes first into XDG_DATA_DIRS, for mutter and the command
#                  (desktop entries and GSettings schemas of a `cmake --install --prefix DIR`);
#                  repeatable
#   --size WxH     the virtual monitor (default 1280x1024)
#   --user NAME    when run as root: the user the session runs as
#                  (default velmorix-test, created when missing)
#   --log FILE     copies mutter's own output to FILE at the end
#   --keep         leaves the session's folder in place (its path goes to stderr)
#
# The command runs as that user (as the caller when not root) in the caller's folder, with
# the caller's environment plus: WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (XWayland), DBUS_SESSION_BUS_ADDRESS
# (the session's own bus), XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=GNOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CACHE_HOME, HOME and
# MUTTER_SESSION_DIR (a folder the command may write to; removed at the end) and MUTTER_PID
# (this session's mutter: other sessions of the same user may run beside it).
#
# GSettings are real: the dconf backend, its service started by the session's bus, its
# database in $XDG_CONFIG_HOME/dconf/user; `gsettings get|set` in the command change what
# mutter and any other client of the session see (README.md).
#
# Why it is done this way:
# - mutter runs as a plain user in its own D-Bus session (dbus-run-session), the way a desktop
#   session has it; its ScreenCast, RemoteDesktop and DisplayConfig interfaces are on that bus.
# - mutter's screen casts are PipeWire streams: pipewire and wireplumber (the session manager
#   that links the streams) run inside the same D-Bus session before mutter starts.
# - mutter starts XWayland at once and reports the display it took in its log; the command
#   starts once X11 clients are managed there (the root window names mutter as its manager).
# - Every process of the session carries VELMORIX_MUTTER_SESSION (a value of this run's own)
#   in its environment; at the end each one still running is ended by its id, so nothing is
#   left behind, daemons included. A watchdog does the same if this script is killed outright.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
session_tag=mutter
session_marker_name=VELMORIX_MUTTER_SESSION
# shellcheck source=../session-common.sh
source "$here/../session-common.sh"

width=1280
height=1024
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

for tool in mutter Xwayland pipewire wireplumber dbus-run-session dbus-send xprop setpriv; do
  command -v "$tool" >/dev/null || die "$tool is missing (see the test set of scripts/install-dependencies.sh)"
done

session_prepare_user "$user_name"
session_make_folder
session_start_watchdog
session_install_traps
session_log=$dir/mutter.log

# The helper dbus-run-session runs: starts the desktop's processes in order, hands the
# session's environment over once mutter manages X11 windows, and waits for the stop word.
cat >"$dir/session-helper.sh" <<'EOF'
#!/usr/bin/env bash
set -u
dir=$1
size=$2
fail() { echo "mutter-session helper: $*" >&2; exit 1; }
waitfor() { # description, then a command that must succeed within a minute
  local what=$1 _
  shift
  for _ in $(seq 1 600); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$mutter" 2>/dev/null || fail "mutter ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what within a minute"
}
mutter=$$
pipewire >"$dir/logs/pipewire.log" 2>&1 &
waitfor "PipeWire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$dir/logs/wireplumber.log" 2>&1 &
mutter --headless --wayland --virtual-monitor "$size" --wayland-display=wayland-mutter &
mutter=$!
waitfor "Wayland socket" test -S "$XDG_RUNTIME_DIR/wayland-mutter"
waitfor "ScreenCast interface" dbus-send --session --print-reply --dest=org.gnome.Mutter.ScreenCast \
  /org/gnome/Mutter/ScreenCast org.freedesktop.DBus.Properties.Get string:org.gnome.Mutter.ScreenCast string:Version
waitfor "XWayland display in mutter's log" grep -q 'Using public X11 display' "$dir/mutter.log"
display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log" | head -n1)
[[ -n $display ]] || fail "no X11 display in mutter's log"
# mutter gives XWayland an authority file of its own in the runtime folder.
waitfor "XWayland's authority file" compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*"
xauthority=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)
waitfor "window manager on XWayland" env DISPLAY="$display" XAUTHORITY="$xauthority" xprop -root -notype _NET_SUPPORTING_WM_CHECK
WAYLAND_DISPLAY=wayland-mutter DISPLAY=$display XAUTHORITY=$xauthority MUTTER_PID=$mutter env -0 >"$dir/work/.session.env.tmp"
mv "$dir/work/.session.env.tmp" "$dir/work/.session.env"
exec 3<>"$dir/stop.fifo"
read -r _ <&3
kill -TERM "$mutter" 2>/dev/null
wait "$mutter"
exit 0
EOF
chmod 755 "$dir/session-helper.sh"
mkdir "$dir/logs"
session_give "$dir/logs"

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
  "XDG_CURRENT_DESKTOP=GNOME"
  "XDG_SESSION_DESKTOP=gnome"
  "MUTTER_SESSION_DIR=$dir/work"
)

"${session_clean_env[@]}" "${session_env[@]}" "${as_user[@]}" \
  "${session_bus[@]}" "$dir/session-helper.sh" "$dir" "${width}x$height" \
  </dev/null >"$dir/mutter.log" 2>&1 &
session_pid=$!

status=0
session_run_command "$@" || status=$?
exit "$status"
