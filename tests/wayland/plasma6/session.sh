#!/usr/bin/env bash
# Runs one command in a headless KDE Plasma 6 session: KWin 6 (kwin_wayland --virtual with
# XWayland) in a D-Bus session of its own, with the GlobalShortcuts portal behind it, as a
# plain user; tears it all down afterwards. Meant for the Debian 13 root of run.sh (run
# inside it as root); the exit code is the command's (125: the session did not start).
#
# usage: session.sh [--allow-wayland EXE=IFACE[,IFACE...]]... [--size WxH] [--log FILE] -- COMMAND...
#   --allow-wayland  a desktop entry (Exec=EXE) listing X-KDE-Wayland-Interfaces (repeatable)
#   --log FILE       KWin's output (and the session bus's) copied to FILE at the end
#
# The command runs as velmorix-test with WAYLAND_DISPLAY, DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# XDG_RUNTIME_DIR, HOME, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=KDE,
# KDE_SESSION_VERSION=6, KDE_FULL_SESSION=true and SESSION_DIR (a folder it may write to; KWin's
# log is SESSION_DIR/kwin.log while the session runs).
#
# What KWin 6 needs here, found by trying:
# - The packaged kwin_wayland carries a file capability that these machines refuse: a copy
#   without extended attributes runs.
# - KWin 6 does not start with both KDE_FULL_SESSION=true and KDE_SESSION_VERSION=6 in its
#   environment: it gets neither (the command and the session's services get both, as in
#   Plasma).
# - KF6's service cache (kbuildsycoca6) takes desktop entries in only through a menu file;
#   run.sh puts one in /etc/xdg/menus.
# - The portals are started by the session bus when first asked, KWin itself asks early, and
#   xdg-desktop-portal-kde needs the Wayland display then: the bus's activation environment has
#   WAYLAND_DISPLAY (a socket name chosen here) before KWin starts; DISPLAY follows once
#   XWayland is up.
# - Every process of the session carries VELMORIX_PLASMA6_SESSION in its environment; at the
#   end each one still running is ended by its id.
set -euo pipefail

die() {
  echo "session: $*" >&2
  exit 125
}

width=1280
height=1024
user_name=velmorix-test
log_copy=""
declare -A wayland_allow=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --allow-wayland)
      [[ $# -ge 2 && $2 == *=* ]] || die "--allow-wayland needs EXE=INTERFACES"
      exe=$(readlink -f -- "${2%%=*}")
      [[ -x $exe ]] || die "not an executable: ${2%%=*}"
      wayland_allow[$exe]=${2#*=}
      shift 2 ;;
    --size)
      [[ $# -ge 2 && $2 =~ ^([0-9]+)x([0-9]+)$ ]] || die "--size needs WxH"
      width=${BASH_REMATCH[1]}
      height=${BASH_REMATCH[2]}
      shift 2 ;;
    --log) [[ $# -ge 2 ]] || die "--log needs a file"; log_copy=$2; shift 2 ;;
    --) shift; break ;;
    -*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || die "no command given"
[[ $(id -u) -eq 0 ]] || die "run as root (inside the root of make-root.sh)"
for tool in kwin_wayland Xwayland dbus-run-session dbus-update-activation-environment kbuildsycoca6 setpriv; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done
id "$user_name" >/dev/null 2>&1 || die "no user $user_name"
[[ -r /etc/xdg/menus/applications.menu ]] || die "no /etc/xdg/menus/applications.menu"

marker_name=VELMORIX_PLASMA6_SESSION
marker="$$-$(date +%s%N)"
marked_pids() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    { tr '\0' '\n' <"$environ" | grep -qx "$marker_name=$marker"; } 2>/dev/null && echo "$pid"
  done
  return 0
}
end_marked() {
  local pids round
  for round in $(seq 1 20); do
    mapfile -t pids < <(marked_pids)
    [[ ${#pids[@]} -gt 0 ]] || return 0
    if [[ $round -le 10 ]]; then kill -TERM "${pids[@]}" 2>/dev/null || true; else kill -KILL "${pids[@]}" 2>/dev/null || true; fi
    sleep 0.3
  done
  mapfile -t pids < <(marked_pids)
  [[ ${#pids[@]} -eq 0 ]] || { echo "session: processes still running: ${pids[*]}" >&2; return 1; }
}

as_user=(setpriv "--reuid=$(id -u "$user_name")" "--regid=$(id -g "$user_name")" --init-groups --)
dir=$(mktemp -d /tmp/velmorix-plasma6.XXXXXX)
chmod 755 "$dir"
session_pid=""
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -n $session_pid ]]; then
    timeout 5 bash -c 'echo stop >"$1"' _ "$dir/stop.fifo" 2>/dev/null || true
    for _ in $(seq 1 40); do
      kill -0 "$session_pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -TERM "$session_pid" 2>/dev/null || true
    wait "$session_pid" 2>/dev/null || true
  fi
  end_marked || status=125
  [[ -z $log_copy || ! -f $dir/work/kwin.log ]] || cp -- "$dir/work/kwin.log" "$log_copy" || true
  rm -rf -- "$dir"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p "$dir/bin" "$dir/share/applications" "$dir/runtime" "$dir/home/.config/xdg-desktop-portal" \
  "$dir/home/.cache" "$dir/work"
cp -- "$(command -v kwin_wayland)" "$dir/bin/kwin_wayland"  # without the file capability
chmod 755 "$dir/bin/kwin_wayland"
mkfifo "$dir/stop.fifo"
# Plasma's choice of portals (plasma-workspace brings it; this root has no Plasma desktop).
printf '[preferred]\ndefault=kde\n' >"$dir/home/.config/xdg-desktop-portal/kde-portals.conf"

entry=0
for exe in "${!wayland_allow[@]}"; do
  entry=$((entry + 1))
  printf '[Desktop Entry]\nType=Application\nName=Velmorix session tool %s\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=%s\n' \
    "$entry" "$exe" "${wayland_allow[$exe]}" >"$dir/share/applications/velmorix-session-tool-$entry.desktop"
done

# Started by KWin once it is ready: passes XWayland's display on to the bus's activation
# environment, hands the session's environment over, and waits for the stop word.
cat >"$dir/session-helper.sh" <<'HELPER'
#!/bin/sh
dir=$1
dbus-update-activation-environment DISPLAY="$DISPLAY" >/dev/null 2>&1 || true
env -0 >"$dir/work/.session.env.part"
mv "$dir/work/.session.env.part" "$dir/work/.session.env"
exec 3<>"$dir/stop.fifo"
read -r _ <&3
exit 0
HELPER
chmod 755 "$dir/session-helper.sh"
chown -R "$user_name:" "$dir/runtime" "$dir/home" "$dir/work" "$dir/stop.fifo"
chmod 700 "$dir/runtime"

socket=wayland-velmorix
base_env=(
  "$marker_name=$marker"
  "PATH=/usr/local/bin:/usr/bin:/bin"
  "LANG=C.UTF-8"
  "HOME=$dir/home"
  "USER=$user_name"
  "LOGNAME=$user_name"
  "XDG_RUNTIME_DIR=$dir/runtime"
  "XDG_CONFIG_HOME=$dir/home/.config"
  "XDG_CACHE_HOME=$dir/home/.cache"
  "XDG_DATA_HOME=$dir/home/.local/share"
  "XDG_DATA_DIRS=$dir/share:/usr/local/share:/usr/share"
  "XDG_CONFIG_DIRS=/etc/xdg"
  "XDG_SESSION_TYPE=wayland"
  "XDG_CURRENT_DESKTOP=KDE"
  "SESSION_DIR=$dir/work"
)
plasma_env=("KDE_FULL_SESSION=true" "KDE_SESSION_VERSION=6")

env -i "${base_env[@]}" "${as_user[@]}" kbuildsycoca6 --noincremental >"$dir/work/kbuildsycoca.log" 2>&1 \
  || { cat "$dir/work/kbuildsycoca.log" >&2; die "kbuildsycoca6 failed"; }

# The bus first, its activation environment, then KWin in it.
env -i "${base_env[@]}" "${as_user[@]}" dbus-run-session -- sh -c '
  dbus-update-activation-environment WAYLAND_DISPLAY="$1" KDE_FULL_SESSION=true KDE_SESSION_VERSION=6 || exit 1
  shift
  exec "$@"' _ "$socket" \
  "$dir/bin/kwin_wayland" --virtual --xwayland --socket "$socket" --width "$width" --height "$height" \
  --no-lockscreen --exit-with-session "$dir/session-helper.sh $dir" </dev/null >"$dir/work/kwin.log" 2>&1 &
session_pid=$!

for _ in $(seq 1 600); do
  [[ -f $dir/work/.session.env ]] && break
  if ! kill -0 "$session_pid" 2>/dev/null; then
    tail -n 40 "$dir/work/kwin.log" >&2
    die "KWin ended before its session started"
  fi
  sleep 0.1
done
if [[ ! -f $dir/work/.session.env ]]; then
  tail -n 40 "$dir/work/kwin.log" >&2
  die "KWin did not start its session within a minute"
fi
command_env=()
while IFS= read -r -d '' line; do
  case ${line%%=*} in
    WAYLAND_DISPLAY|DISPLAY|DBUS_SESSION_BUS_ADDRESS) command_env+=("$line") ;;
  esac
done <"$dir/work/.session.env"
rm -f "$dir/work/.session.env"

status=0
env -i "${base_env[@]}" "${plasma_env[@]}" "${command_env[@]}" "${as_user[@]}" "$@" || status=$?
if [[ $status -ne 0 ]]; then
  echo "session: the command ended with $status; KWin's last words:" >&2
  tail -n 20 "$dir/work/kwin.log" >&2
fi
exit "$status"
