#!/usr/bin/env bash
# Runs one command inside a headless KWin Wayland session (kwin_wayland --virtual, with
# XWayland) and tears the session down afterwards, also when the command fails or the
# script is interrupted. The script's exit code is the command's.
#
# usage: kwin-session.sh [options] [--] COMMAND [ARGS...]
#   --prefix DIR           DIR/share goes first into XDG_DATA_DIRS, for KWin and the command
#                          (desktop entries of a `cmake --install --prefix DIR`); repeatable
#   --allow-wayland EXE=IFACE[,IFACE...]
#                          writes a desktop entry (Exec=EXE) with X-KDE-Wayland-Interfaces,
#                          e.g. the fake-input tool: EXE=org_kde_kwin_fake_input; repeatable
#   --allow-dbus EXE=IFACE[,IFACE...]
#                          the same with X-KDE-DBUS-Restricted-Interfaces, e.g.
#                          EXE=org.kde.KWin.ScreenShot2; repeatable (one entry per EXE)
#   --size WxH             the virtual screen (default 1280x1024)
#   --kwinrc FILE          starts KWin with FILE as its kwinrc
#   --user NAME            when run as root: the user the session runs as
#                          (default velmorix-test, created when missing)
#   --log FILE             copies KWin's own output to FILE at the end
#   --keep                 leaves the session's folder in place (its path goes to stderr)
#
# The command runs as that user (as the caller when not root) in the caller's folder, with
# the caller's environment plus: WAYLAND_DISPLAY, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS
# (the session's own bus), XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=KDE,
# XDG_DATA_DIRS, XDG_CONFIG_HOME (KWin's kwinrc is there), XDG_CACHE_HOME, HOME and
# KWIN_SESSION_DIR (a folder the command may write to; removed at the end).
#
# Why it is done this way:
# - /usr/bin/kwin_wayland carries a file capability (cap_sys_resource) that such machines
#   refuse to execute; a copy made without extended attributes runs.
# - kwin_wayland refuses nothing as root, but runs as a plain user in its own D-Bus session
#   (dbus-run-session), the way a desktop session has it.
# - KWin lets an executable use a restricted Wayland global or D-Bus interface when the first
#   desktop entry (KService, through the ksycoca cache) whose Exec= first word, made canonical,
#   is the client's /proc/PID/exe lists it. The entries go to the session's own data folder
#   (or a --prefix), and the ksycoca cache is built (kbuildsycoca5) before KWin starts. KWin
#   notices an entry added later only after a moment: install before starting the session.
# - Every process of the session carries VELMORIX_KWIN_SESSION (a value of this run's own) in
#   its environment; at the end each one still running is ended by its id, so nothing is left
#   behind, daemons included. A watchdog does the same if this script is killed outright.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
session_tag=kwin
session_marker_name=VELMORIX_KWIN_SESSION
# shellcheck source=session-common.sh
source "$here/session-common.sh"

width=1280
height=1024
prefixes=()
declare -A wayland_allow=()
declare -A dbus_allow=()
kwinrc=""
user_name="velmorix-test"

add_allowance() { # map-name EXE=IFACES
  local -n map=$1
  local given=$2 exe ifaces
  [[ $given == *=* ]] || die "expected EXE=INTERFACES, got: $given"
  exe=${given%%=*}
  ifaces=${given#*=}
  [[ -x $exe ]] || die "not an executable: $exe"
  exe=$(readlink -f -- "$exe")
  [[ $exe != *[[:space:]\"\'\\]* ]] || die "executable path with blanks or quotes: $exe"
  if [[ -n ${map[$exe]:-} ]]; then
    map[$exe]="${map[$exe]},$ifaces"
  else
    map[$exe]=$ifaces
  fi
}

while [[ $# -gt 0 ]]; do
  case $1 in
    --prefix) [[ $# -ge 2 ]] || die "--prefix needs a folder"; prefixes+=("$(readlink -f -- "$2")"); shift 2 ;;
    --allow-wayland) [[ $# -ge 2 ]] || die "--allow-wayland needs EXE=INTERFACES"; add_allowance wayland_allow "$2"; shift 2 ;;
    --allow-dbus) [[ $# -ge 2 ]] || die "--allow-dbus needs EXE=INTERFACES"; add_allowance dbus_allow "$2"; shift 2 ;;
    --size)
      [[ $# -ge 2 && $2 =~ ^([0-9]+)x([0-9]+)$ ]] || die "--size needs WxH"
      width=${BASH_REMATCH[1]}
      height=${BASH_REMATCH[2]}
      shift 2 ;;
    --kwinrc) [[ $# -ge 2 && -r $2 ]] || die "--kwinrc needs a readable file"; kwinrc=$2; shift 2 ;;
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

kwin_bin=$(command -v kwin_wayland || true)
[[ -n $kwin_bin ]] || die "kwin_wayland is missing (Debian package kwin-wayland)"
for tool in dbus-run-session Xwayland setpriv; do
  command -v "$tool" >/dev/null || die "$tool is missing (see tests/wayland/packages.txt)"
done

session_prepare_user "$user_name"
session_make_folder
session_start_watchdog
session_install_traps
session_log=$dir/kwin.log

mkdir -p "$dir/bin" "$dir/share/applications"
# Without extended attributes: the copy carries no file capability.
cp -- "$kwin_bin" "$dir/bin/kwin_wayland"
chmod 755 "$dir/bin/kwin_wayland"
if [[ -n $kwinrc ]]; then
  cp -- "$kwinrc" "$dir/home/.config/kwinrc"
  session_give "$dir/home/.config/kwinrc"
fi

entry=0
declare -A all_exes=()
for exe in "${!wayland_allow[@]}" "${!dbus_allow[@]}"; do all_exes[$exe]=1; done
for exe in "${!all_exes[@]}"; do
  entry=$((entry + 1))
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=Velmorix session tool $entry"
    echo "Exec=$exe"
    echo "NoDisplay=true"
    [[ -z ${wayland_allow[$exe]:-} ]] || echo "X-KDE-Wayland-Interfaces=${wayland_allow[$exe]}"
    [[ -z ${dbus_allow[$exe]:-} ]] || echo "X-KDE-DBUS-Restricted-Interfaces=${dbus_allow[$exe]}"
  } >"$dir/share/applications/velmorix-session-tool-$entry.desktop"
done

# The helper KWin starts once it is ready (Wayland socket, XWayland and workspace up): it
# hands the session's environment over and waits for the stop word.
cat >"$dir/session-helper.sh" <<'EOF'
#!/bin/sh
dir=$1
env -0 >"$dir/work/.session.env.tmp"
mv "$dir/work/.session.env.tmp" "$dir/work/.session.env"
exec 3<>"$dir/stop.fifo"
read -r _ <&3
exit 0
EOF
chmod 755 "$dir/session-helper.sh"

data_dirs=""
for prefix in "${prefixes[@]}"; do data_dirs+="$prefix/share:"; done
data_dirs+="$dir/share:/usr/local/share:/usr/share"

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
  "XDG_CURRENT_DESKTOP=KDE"
  "KDE_FULL_SESSION=true"
  "KDE_SESSION_VERSION=5"
  "KWIN_SESSION_DIR=$dir/work"
)

# KService's cache, built before KWin starts (KWin would build it itself at its first look,
# but a fresh cache rules out one left from an earlier run).
if command -v kbuildsycoca5 >/dev/null; then
  "${session_clean_env[@]}" "${session_env[@]}" "${as_user[@]}" kbuildsycoca5 --noincremental >"$dir/kbuildsycoca.log" 2>&1 \
    || { cat "$dir/kbuildsycoca.log" >&2; die "kbuildsycoca5 failed"; }
fi

"${session_clean_env[@]}" "${session_env[@]}" "${as_user[@]}" \
  "${session_bus[@]}" "$dir/bin/kwin_wayland" --virtual --xwayland --width "$width" --height "$height" \
  --no-lockscreen --no-kactivities --exit-with-session "$dir/session-helper.sh $dir" \
  </dev/null >"$dir/kwin.log" 2>&1 &
session_pid=$!

status=0
session_run_command "$@" || status=$?
exit "$status"
