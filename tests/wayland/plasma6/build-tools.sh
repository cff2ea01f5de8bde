#!/usr/bin/env bash
# Builds the Wayland test tools (velmorix-test-window, velmorix-fake-input) from tests/wayland
# with the root's own compiler and Wayland libraries: plain gcc, no build system.
#
# usage: build-tools.sh SOURCE_DIR OUT_DIR   (SOURCE_DIR holds test-window.c and fake-input.c)
set -euo pipefail
src=${1:?usage: build-tools.sh SOURCE_DIR OUT_DIR}
out=${2:?usage: build-tools.sh SOURCE_DIR OUT_DIR}
mkdir -p "$out/gen"
# Where Debian's packages put them (libwayland-bin, wayland-protocols, plasma-wayland-protocols).
scanner=$(command -v wayland-scanner) || { echo "build-tools: no wayland-scanner" >&2; exit 1; }
protocols=/usr/share/wayland-protocols
plasma=/usr/share/plasma-wayland-protocols
for xml in "$protocols/stable/xdg-shell/xdg-shell.xml" "$plasma/fake-input.xml"; do
  [[ -r $xml ]] || { echo "build-tools: no $xml" >&2; exit 1; }
done

protocol() { # XML BASENAME
  "$scanner" client-header "$1" "$out/gen/$2-client-protocol.h"
  "$scanner" private-code "$1" "$out/gen/$2-protocol.c"
}
protocol "$protocols/stable/xdg-shell/xdg-shell.xml" xdg-shell
protocol "$plasma/fake-input.xml" fake-input

flags=(-O2 -Wall -Wextra -I"$out/gen")
gcc "${flags[@]}" -o "$out/velmorix-test-window" "$src/test-window.c" "$out/gen/xdg-shell-protocol.c" -lwayland-client
gcc "${flags[@]}" -o "$out/velmorix-fake-input" "$src/fake-input.c" "$out/gen/fake-input-protocol.c" -lwayland-client
