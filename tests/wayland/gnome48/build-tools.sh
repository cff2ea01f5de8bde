#!/usr/bin/env bash
# Builds the GNOME test tools with the root's own compiler and libraries, plain gcc, no build
# system: velmorix-test-window (the native window, from tests/wayland) and
# velmorix-remote-input (input through mutter's RemoteDesktop, from tests/wayland/gnome).
#
# usage: build-tools.sh SOURCE_DIR OUT_DIR   (SOURCE_DIR holds test-window.c and remote-input.c)
set -euo pipefail
src=${1:?usage: build-tools.sh SOURCE_DIR OUT_DIR}
out=${2:?usage: build-tools.sh SOURCE_DIR OUT_DIR}
mkdir -p "$out/gen"
scanner=$(command -v wayland-scanner) || { echo "build-tools: no wayland-scanner" >&2; exit 1; }
xdg_shell=/usr/share/wayland-protocols/stable/xdg-shell/xdg-shell.xml
[[ -r $xdg_shell ]] || { echo "build-tools: no $xdg_shell" >&2; exit 1; }
"$scanner" client-header "$xdg_shell" "$out/gen/xdg-shell-client-protocol.h"
"$scanner" private-code "$xdg_shell" "$out/gen/xdg-shell-protocol.c"

flags=(-O2 -Wall -Wextra -I"$out/gen")
read -r -a gio <<<"$(pkg-config --cflags --libs gio-2.0)"
gcc "${flags[@]}" -o "$out/velmorix-test-window" "$src/test-window.c" "$out/gen/xdg-shell-protocol.c" -lwayland-client
gcc "${flags[@]}" -o "$out/velmorix-remote-input" "$src/remote-input.c" "${gio[@]}"
