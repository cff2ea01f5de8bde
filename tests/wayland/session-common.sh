# shellcheck shell=bash
# Shared by the headless session runners (kwin-session.sh, gnome/mutter-session.sh,
# sway/sway-session.sh); sourced,
# not run. It gives them the same user, folder and teardown rules:
# - the session runs as a plain user (created when missing) when the runner is root;
# - every process of the session carries $session_marker_name (a value of this run's own) in
#   its environment, and at the end each one still running is ended by its id, so nothing is
#   left behind, daemons included; a watchdog does the same if the runner is killed outright;
# - the session's folder is removed at the end unless --keep was given.
#
# The runner sets before sourcing: session_tag (short name for messages and the folder, e.g.
# kwin), session_marker_name (e.g. VELMORIX_KWIN_SESSION). It then calls, in this order:
# session_prepare_user NAME, session_make_folder, session_start_watchdog, session_install_traps,
# and sets session_pid (the process that runs the desktop; it must end after "stop" is
# written to $dir/stop.fifo), session_log (the desktop's log file) and the options log_copy
# and keep. session_run_command runs the command itself.

die() {
  echo "$session_tag-session: $*" >&2
  exit 125
}

session_marker="$$-$(date +%s%N)"
session_pid=""
session_log=""
log_copy=""
keep=0
as_user=()

# Ids of the processes (other than this script) whose environment carries the marker value $1.
marked_pids() {
  local want=$1 environ pid
  # One grep over all environments (NUL-separated entries): a process per candidate would take
  # seconds on a loaded machine.
  while IFS= read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    echo "$pid"
  done < <(grep -lsxzF -- "$session_marker_name=$want" /proc/[0-9]*/environ)
}

end_marked() { # marker value
  local pids round
  for round in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    mapfile -t pids < <(marked_pids "$1")
    [[ ${#pids[@]} -gt 0 ]] || return 0
    if [[ $round -le 10 ]]; then
      kill -TERM "${pids[@]}" 2>/dev/null || true
    else
      kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    sleep 0.3
  done
  mapfile -t pids < <(marked_pids "$1")
  if [[ ${#pids[@]} -gt 0 ]]; then
    echo "$session_tag-session: processes still running: ${pids[*]}" >&2
    return 1
  fi
}

# Sets as_user (the command prefix that runs a program as the session's user) and
# session_user. Root runs the session as NAME (created when missing); anyone else as itself.
session_prepare_user() { # NAME
  session_user=$1
  if [[ $(id -u) -eq 0 ]]; then
    if ! id "$session_user" >/dev/null 2>&1; then
      useradd --system --create-home --home-dir "/var/lib/$session_user" --shell /usr/sbin/nologin "$session_user" \
        || die "cannot create the user $session_user"
    fi
    as_user=(setpriv "--reuid=$(id -u "$session_user")" "--regid=$(id -g "$session_user")" --init-groups --)
    # XWayland's sockets: this folder must exist, owned by root, sticky and open to all.
    if [[ ! -d /tmp/.X11-unix ]]; then
      mkdir -p /tmp/.X11-unix
      chmod 1777 /tmp/.X11-unix
    fi
  else
    session_user=$(id -un)
    [[ -d /tmp/.X11-unix ]] || die "/tmp/.X11-unix is missing (root must create it, mode 1777)"
  fi
}

# Makes the session's folder $dir with runtime/ (XDG_RUNTIME_DIR, mode 700), home/ (HOME with
# .config and .cache), work/ (the command's writable folder) and stop.fifo; all but the folder
# itself belong to the session's user. Sets session_bus, the command that runs the desktop in a
# D-Bus session of its own whose socket is runtime/bus (where a desktop session has it), not a
# file in /tmp: it goes with the folder whatever ends the bus.
session_make_folder() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-$session_tag.XXXXXX")
  chmod 755 "$dir"
  mkdir -p "$dir/runtime" "$dir/home/.config" "$dir/home/.cache" "$dir/work"
  mkfifo "$dir/stop.fifo"
  if [[ ${#as_user[@]} -gt 0 ]]; then
    chown -R "$session_user:" "$dir/runtime" "$dir/home" "$dir/work" "$dir/stop.fifo"
  fi
  chmod 700 "$dir/runtime"
  printf '#!/bin/sh\nexec dbus-daemon "--address=unix:path=%s/runtime/bus" "$@"\n' "$dir" >"$dir/session-bus.sh"
  chmod 755 "$dir/session-bus.sh"
  session_bus=(dbus-run-session "--dbus-daemon=$dir/session-bus.sh" --)
}

# Hands files made by this script inside the session's folders over to the session's user.
session_give() { # FILE...
  [[ ${#as_user[@]} -eq 0 ]] || chown -R "$session_user:" "$@"
}

# A watchdog for the one case the traps cannot handle, this script killed outright (SIGKILL):
# once the script is gone it ends the session's processes (this marker's only) and removes
# the session's folder.
session_start_watchdog() {
  (
    trap '' INT HUP
    while kill -0 "$$" 2>/dev/null; do sleep 1; done
    end_marked "$session_marker"
    [[ $keep -eq 1 ]] || rm -rf -- "$dir"
  ) </dev/null >/dev/null 2>&1 &
  session_watchdog_pid=$!
}

session_cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -n $session_pid ]]; then
    # A clean stop first: the desktop's helper returns, the desktop quits, dbus-run-session ends.
    timeout 5 bash -c 'echo stop >"$1"' _ "$dir/stop.fifo" 2>/dev/null || true
    local _
    for _ in $(seq 1 40); do
      kill -0 "$session_pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -TERM "$session_pid" 2>/dev/null || true
    wait "$session_pid" 2>/dev/null || true
  fi
  end_marked "$session_marker" || status=125
  kill "$session_watchdog_pid" 2>/dev/null || true
  if [[ -n $log_copy && -n $session_log && -f $session_log ]]; then
    cp -- "$session_log" "$log_copy" || true
  fi
  if [[ $keep -eq 1 ]]; then
    echo "$session_tag-session: kept $dir" >&2
  else
    rm -rf -- "$dir"
  fi
  exit "$status"
}

session_install_traps() {
  trap session_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

# Environment cleared before anything of the session starts: nothing of the caller's desktop.
session_clean_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM
  -u XAUTHORITY -u SESSION_MANAGER -u GSETTINGS_BACKEND)

# Waits (at most a minute) for the desktop's helper to write $dir/work/.session.env, then runs
# the command ("$@") as the session's user with session_env plus WAYLAND_DISPLAY, DISPLAY,
# XAUTHORITY, DBUS_SESSION_BUS_ADDRESS and SWAYSOCK from that file. Returns the command's exit code.
session_run_command() {
  local _ line status=0 command_pid
  for _ in $(seq 1 600); do
    [[ -f $dir/work/.session.env ]] && break
    if ! kill -0 "$session_pid" 2>/dev/null; then
      tail -n 40 "$session_log" >&2
      die "the desktop ended before its session started"
    fi
    sleep 0.1
  done
  if [[ ! -f $dir/work/.session.env ]]; then
    tail -n 40 "$session_log" >&2
    die "the desktop did not start its session within a minute"
  fi

  local command_env=()
  while IFS= read -r -d '' line; do
    case ${line%%=*} in
      WAYLAND_DISPLAY|DISPLAY|XAUTHORITY|DBUS_SESSION_BUS_ADDRESS|SWAYSOCK) command_env+=("$line") ;;
    esac
  done <"$dir/work/.session.env"
  rm -f "$dir/work/.session.env"

  # In the background with the script's own stdin, so that a signal to this script is handled
  # at once (bash holds traps back while a foreground command runs).
  exec 3<&0
  "${session_clean_env[@]}" "${session_env[@]}" "${command_env[@]}" "${as_user[@]}" "$@" <&3 3<&- &
  command_pid=$!
  exec 3<&-
  wait "$command_pid" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$session_tag-session: the command ended with $status; the desktop's last words:" >&2
    tail -n 20 "$session_log" >&2
  fi
  return "$status"
}
