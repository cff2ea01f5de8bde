#!/usr/bin/env bash
# A throw-away Wine prefix for the tests of the Windows program.
#
#   wine-prefix.sh create DIR   makes a fresh 64-bit prefix in DIR (an old one there is removed):
#                               no Mono or Gecko installers, the fonts the window names
#                               replaced by Debian's ("ＭＳ Ｐゴシック" by IPAPGothic, "OCRB" by
#                               OCR B), Wine's own fonts, windows drawn with Wine's own frame
#                               and title bar (no window manager runs on the tests' Xvfb), no
#                               crash dialog;
#   wine-prefix.sh remove DIR   ends the prefix's Wine processes and removes it.
set -euo pipefail
action=${1:?create or remove}
prefix=${2:?the prefix directory}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY  # the prefix is made without a screen

case "$action" in
  create)
    command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 1; }
    [ -d "$prefix" ] && { wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
    mkdir -p "$(dirname "$prefix")"
    wineboot -i >/dev/null 2>&1
    # Wine's own fonts (Debian's fonts-wine): Marlett draws the caption buttons, Tahoma the
    # titles. Debian's Wine does not find them where the package puts them; the prefix's font
    # folder is always searched.
    if [ -d /usr/share/wine/fonts ]; then
      cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    registry="$(mktemp --suffix=.reg)"
    trap 'rm -f "$registry"' EXIT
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
    wine regedit /S "$(winepath -w "$registry")" >/dev/null 2>&1
    wineserver -w
    ;;
  remove)
    [ -d "$prefix" ] || exit 0
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
  *)
    echo "usage: $0 create|remove DIR" >&2
    exit 2
    ;;
esac
