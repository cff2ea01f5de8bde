#!/usr/bin/env bash
# Wine for the tests of the Windows program: a throw-away prefix and, for tests that do not
# bring their own, a private Xvfb.
#
#   wine-session.sh prefix DIR       makes a fresh 64-bit prefix in DIR/prefix (an old one is
#                                    removed): no Mono or Gecko installers, the fonts the window
#                                    names replaced by Debian's ("ＭＳ Ｐゴシック" by IPAPGothic,
#                                    "OCRB" by OCR B), Wine's own fonts, windows drawn with Wine's
#                                    own frame and title bar (no window manager runs on the
#                                    tests' Xvfb), no crash dialog;
#   wine-session.sh start DIR [WxH]  the prefix and a private Xvfb for the session (1280x1024
#                                    unless given);
#   wine-session.sh run DIR PROGRAM [ARGUMENTS...]
#                                    runs a Windows program in the session and gives its status;
#   wine-session.sh stop DIR         ends the session's Wine processes and its Xvfb, removes DIR
#                                    and the folder of Wine's server socket.
#
# Exits with 77 (a skipped test) when Wine is not installed.
set -euo pipefail
action=${1:?prefix, start, run or stop}
dir=${2:?the session directory}
shift 2
screen_size=1280x1024
[ "$action" = start ] && [ $# -gt 0 ] && screen_size=$1
export WINEPREFIX="$dir/prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="

if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "Wine is not installed: the Windows program cannot be tested here (install wine64)." >&2
  exit 77
fi

# Ends the prefix's Wine processes and removes the folder of its server's socket: Debian's Wine
# makes that folder outside the prefix, as TMPDIR/wine-XXXXXX, names it in the prefix's file
# `wineserver`, and leaves it (with a lock file) when the server ends.
end_wine() {
  [ -d "$WINEPREFIX" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  local server_folder
  server_folder=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || return 0
  if [[ $server_folder =~ ^wine-[A-Za-z0-9]+$ ]]; then
    rm -rf -- "${TMPDIR:-/tmp}/$server_folder"
  fi
}

make_prefix() {
  [ -d "$WINEPREFIX" ] && { end_wine; rm -rf "$WINEPREFIX"; }
  mkdir -p "$dir"
  # Made without a screen: nothing of it needs one.
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1
  # Wine's own fonts (Debian's fonts-wine): Marlett draws the caption buttons, Tahoma the
  # titles. Debian's Wine does not look where the package puts them; the prefix's font folder
  # is always searched.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  local registry="$dir/settings.reg"
  # regedit reads UTF-16 with a byte-order mark; the font names are Japanese.
  printf '%s\r\n' \
    'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' \
    '"OCRB"="OCR B"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Decorated"="N"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' \
    '"ShowCrashDialog"=dword:00000000' '' |
    iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$registry"
  env -u DISPLAY wine regedit /S "$(winepath -w "$registry")" >/dev/null 2>&1
  rm -f "$registry"
  wineserver -w
}

case "$action" in
  prefix)
    make_prefix
    ;;
  start)
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 77; }
    make_prefix
    # Detached, its output elsewhere: it outlives this script, whose caller waits for it.
    setsid Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset 3>"$dir/display" \
      </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for _ in $(seq 100); do
      grep -q . "$dir/display" 2>/dev/null && break
      sleep 0.1
    done
    grep -q . "$dir/display" || { echo "Xvfb did not start" >&2; exit 1; }
    # Wine's server and its background programs (the desktop, the services) stay for the whole
    # session, so that each program starts at once. They start here, with their output
    # elsewhere: started by a test, they would hold its output open after it ended.
    setsid wineserver -p </dev/null >/dev/null 2>&1 || true
    DISPLAY=":$(head -n1 "$dir/display")" setsid wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  run)
    [ -d "$WINEPREFIX" ] || { echo "no Wine prefix in $dir: the session did not start" >&2; exit 1; }
    [ -f "$dir/display" ] && export DISPLAY=":$(head -n1 "$dir/display")"
    exec wine "$@"
    ;;
  stop)
    end_wine
    [ -f "$dir/xvfb.pid" ] && kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 prefix|start|run|stop DIR [PROGRAM ARGUMENTS...]" >&2
    exit 2
    ;;
esac
