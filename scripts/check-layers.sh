#!/usr/bin/env bash
# Checks that every include of the program and its backends points down the layers (or stays
# in its own folder), and that only the backends (the top floor) include a system's own headers
# (Windows, Qt, Xlib, xcb). Prints each include that breaks a rule and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Floors from the top down; folders on one floor must not include each other.
floors=(
  "platform/qt platform/win32 platform/sim platform/files"
  "app"
  "capture calibration ui"
  "cursors"
  "settings window"
  "forms"
  "platform"
  "graphics"
  "files"
)

floor_of() {
  local folder=$1 index=0
  for floor in "${floors[@]}"; do
    for member in $floor; do [ "$member" = "$folder" ] && { echo "$index"; return; }; done
    index=$((index + 1))
  done
  echo -1
}

status=0
for floor in "${floors[@]}"; do
  for folder in $floor; do
    [ -d "$folder" ] || continue
    own=$(floor_of "$folder")
    while IFS= read -r file; do
      while IFS= read -r included; do
        target=$(dirname "$included")
        [ "$target" = "$folder" ] && continue
        # A backend's own subfolders (tools, bench) belong to it.
        case "$target" in "$folder"/*) continue ;; esac
        theirs=$(floor_of "$target")
        [ "$theirs" -eq -1 ] && continue  # not a folder of the program (a system header)
        if [ "$theirs" -le "$own" ]; then
          echo "$file includes $included: $target is not below $folder"
          status=1
        fi
      done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
      if [ "$own" -gt 0 ]; then
        while IFS= read -r system; do
          echo "$file includes <$system>: only the backends may speak to the system itself"
          status=1
        done < <(sed -n 's/^#include <\(windows\.h\|Q[A-Za-z]*\|X11\/.*\|xcb\/.*\)>.*/\1/p' "$file")
      fi
    done < <(find "$folder" -maxdepth 1 -name '*.h' -o -maxdepth 1 -name '*.cpp')
  done
done
[ $status -eq 0 ] && echo "Every include points down the layers; only the backends include system headers."
exit $status
