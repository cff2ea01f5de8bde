#!/usr/bin/env bash
# Runs one command inside a headless mutter Wayland session of its own (mutter --headless with
# one virtual monitor and XWayland, pipewire and wireplumber, a private D-Bus session) and
# ends the session afterwards. The script's exit code is the command's.
#
# usage: run-in-mutter.sh [--size WxH] [--user NAME] [--log FILE] [--] COMMAND [ARGS...]
#
# The command runs as the session's user (NAME, default velmorix-test, when started as root;
# the caller otherwise) with WAYLAND_DISPLAY, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS,
# XDG_RUNTIME_DIR, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME and HOME set, and
# MUTTER_SESSION_DIR, a folder it may write to (removed at the end), and MUTTER_PID (this
# session's mutter: other sessions of the same user may run beside it).
#
# Why it is done this way: mutter refuses nothing as root but runs as a plain user inside its
# own bus (dbus-run-session), like a desktop session; its screen cast needs PipeWire, and
# PipeWire's streams need a session manager (wireplumber) to link them.
set -euo pipefail

size=1280x1024
user_name=velmorix-test
log_copy=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --user) user_name=$2; shift 2 ;;
    --log) log_copy=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || { echo "run-in-mutter: no command" >&2; exit 125; }
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "run-in-mutter: --size WxH" >&2; exit 125; }

# The session's folder: runtime folder, home and the command's scratch folder, mode 700.
base=$(mktemp -d /tmp/velmorix-mutter.XXXXXX)
chmod 755 "$base"
mkdir -m 700 "$base/runtime" "$base/home" "$base/scratch"
if [[ $(id -u) -eq 0 ]]; then
  id "$user_name" >/dev/null 2>&1 || useradd --system --no-create-home "$user_name"
  chown "$user_name:" "$base/runtime" "$base/home" "$base/scratch"
fi

# The inside script gets the command as its arguments, never through a shell string.
inside="$base/inside.sh"
cat >"$inside" <<'INSIDE'
#!/usr/bin/env bash
set -u
base=$1; size=$2; shift 2
export XDG_RUNTIME_DIR=$base/runtime HOME=$base/home MUTTER_SESSION_DIR=$base/scratch
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
unset DISPLAY WAYLAND_DISPLAY
pids=()
finish() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; }
trap finish EXIT
pipewire >"$base/scratch/pipewire.log" 2>&1 & pids+=($!)
sleep 0.5
wireplumber >"$base/scratch/wireplumber.log" 2>&1 & pids+=($!)
display_name=velmorix-mutter-$$
mutter --headless --wayland --virtual-monitor "$size" --wayland-display="$display_name" \
  >"$base/scratch/mutter.log" 2>&1 &
pids=("$!" "${pids[@]}")
export MUTTER_PID=$!
# mutter names XWayland's display in its log and writes its X authority file into the
# runtime folder.
for _ in $(seq 100); do
  grep -q "Using public X11 display" "$base/scratch/mutter.log" && [[ -S $XDG_RUNTIME_DIR/$display_name ]] && break
  sleep 0.1
done
export WAYLAND_DISPLAY=$display_name
DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$base/scratch/mutter.log" | head -1)
XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
export DISPLAY XAUTHORITY
sleep 3
"$@"
INSIDE
chmod 755 "$inside"

status=0
if [[ $(id -u) -eq 0 ]]; then
  su "$user_name" -s /bin/bash -c 'cd "$1" && shift && exec dbus-run-session -- "$@"' -- "$user_name" \
    "$PWD" "$inside" "$base" "$size" "$@" || status=$?
else
  dbus-run-session -- "$inside" "$base" "$size" "$@" || status=$?
fi
[[ -n $log_copy ]] && cp "$base/scratch/mutter.log" "$log_copy" 2>/dev/null || true
rm -rf "$base"
exit "$status"
