#!/bin/sh
# probe-session.sh PROBE COMMAND [ARGUMENT...]
#
# Runs COMMAND inside a headless KWin Wayland session (virtual screen of 1280 x 1024, XWayland,
# its own D-Bus session) in which the executable PROBE (velmorix_kwin_probe) may use
# org.kde.KWin.ScreenShot2. COMMAND finds PROBE as `velmorix_kwin_probe` on PATH. Run it as an
# ordinary user: KWin refuses to run as root. Everything lives in a new temporary folder that
# is removed at the end; what COMMAND printed is shown when it ends, and its exit status is the
# script's.
#
#   platform/qt/kwin/tools/probe-session.sh build/default/platform/qt/kwin/velmorix_kwin_probe \
#     sh -c 'velmorix_kwin_probe version && velmorix_kwin_probe grab /tmp/screen.png'
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PROBE COMMAND [ARGUMENT...]" >&2; exit 2; }
[ "$(id -u)" != 0 ] || { echo "$0: run as an ordinary user, not as root" >&2; exit 2; }
probe=$(readlink -f "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packaged kwin_wayland carries a file capability that some machines refuse to start; a copy
# made with cp has none.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
mkdir -p "$work/bin" "$work/share/applications" "$work/run" "$work/cache"
chmod 700 "$work/run"
cp "$probe" "$work/bin/velmorix_kwin_probe"

# KWin hands ScreenShot2 only to an executable whose installed desktop entry names it as the
# first word of Exec= and lists the interface.
cat >"$work/share/applications/velmorix-kwin-probe.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Velmorix KWin probe
Exec=$work/bin/velmorix_kwin_probe
NoDisplay=true
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
ENTRY

# The program KWin starts in its session: waits until KWin answers on D-Bus, then runs COMMAND.
cat >"$work/session.sh" <<'SESSION'
#!/bin/sh
i=0
until gdbus introspect --session -d org.kde.KWin -o /Scripting >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -lt 150 ] || { echo "KWin did not come up" >&2; exit 1; }
  sleep 0.2
done
. "$VELMORIX_PROBE_COMMAND" >"$VELMORIX_PROBE_OUTPUT" 2>&1
echo $? >"$VELMORIX_PROBE_STATUS"
SESSION
chmod +x "$work/session.sh"
# COMMAND, each word quoted: KWin takes further words after the session program as programs of
# their own.
for word in "$@"; do
  printf "'%s' " "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
done >"$work/command.sh"

export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_DIRS="$work/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export XCURSOR_THEME="${XCURSOR_THEME:-Adwaita}" XCURSOR_SIZE="${XCURSOR_SIZE:-24}"
export PATH="$work/bin:$PATH" VELMORIX_PROBE_STATUS="$work/status" VELMORIX_PROBE_COMMAND="$work/command.sh" \
  VELMORIX_PROBE_OUTPUT="$work/output"
echo 1 >"$work/status"
dbus-run-session -- "$work/kwin_wayland" --virtual --xwayland --width 1280 --height 1024 \
  --socket "velmorix-probe-$$" --exit-with-session "$work/session.sh" >"$work/kwin.log" 2>&1 || true
# What COMMAND printed (KWin's own output goes to its log).
[ ! -e "$work/output" ] || cat "$work/output"
status=$(cat "$work/status")
[ "$status" = 0 ] || { echo "--- KWin's log:" >&2; tail -n 20 "$work/kwin.log" >&2; }
exit "$status"
