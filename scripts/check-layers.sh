#!/usr/bin/env bash
# Checks the floors of the source: every include of the program and its backends points to a
# lower floor (or stays in its own folder), names its folder, and only the backends and the
# system halves of the safe files (files/*_posix.cpp, files/*_win32.*) include a system's own
# headers. Prints each include that breaks a rule, with the floors it breaks, and fails if
# there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The floors from the top down: a name, then its folders. Folders of one floor do not include
# each other. A folder's subfolders (a backend's tools, bench) belong to it.
floor_table='
backends      platform/qt platform/win32 platform/sim
start-up      app
subsystems    capture calibration ui
cursors       cursors
state         settings window
framework     forms
system        system
graphics      graphics
files         files
'

# Read once: each folder with the number (0 at the top) and the name of its floor.
folders=()
folder_floor=()
floor_names=()
while read -r name members; do
  [ -n "$name" ] || continue
  for folder in $members; do
    folders+=("$folder")
    folder_floor+=("${#floor_names[@]}")
  done
  floor_names+=("$name")
done <<<"$floor_table"

# The floor number of a folder of the table.
floor_of() {
  local i
  for i in "${!folders[@]}"; do [ "${folders[$i]}" = "$1" ] && { echo "${folder_floor[$i]}"; return; }; done
}

# The folder of the table that a path lies in (the longest that fits), or nothing.
folder_of() {
  local path=$1 best="" folder
  for folder in "${folders[@]}"; do
    case "$path" in "$folder"/*) [ ${#folder} -gt ${#best} ] && best=$folder ;; esac
  done
  echo "$best"
}

system_headers='windows\.h\|[a-z]*api\.h\|commctrl\.h\|commdlg\.h\|Q[A-Za-z]*\|X11/.*\|xcb/.*\|unistd\.h\|fcntl\.h\|sys/.*'

status=0
for folder in "${folders[@]}"; do
  [ -d "$folder" ] || continue
  own=$(floor_of "$folder")
  while IFS= read -r file; do
    while IFS= read -r included; do
      if [[ $included != */* ]]; then
        [ -e "$(dirname "$file")/$included" ] && continue
        # What Qt's moc makes of a source file's own QObject classes, in the build folder.
        [[ $included == "$(basename "${file%.*}").moc" ]] && continue
        echo "$file includes \"$included\" without its folder"
        status=1
        continue
      fi
      target=$(folder_of "$included")
      if [ -z "$target" ]; then
        echo "$file includes \"$included\", which lies in no folder of the floors"
        status=1
        continue
      fi
      [ "$target" = "$folder" ] && continue
      theirs=$(floor_of "$target")
      if [ "$theirs" -le "$own" ]; then
        echo "$file includes \"$included\": $target (${floor_names[$theirs]} floor) is not below $folder (${floor_names[$own]} floor)"
        status=1
      fi
    done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
    [ "$own" -eq 0 ] && continue  # the backends
    case "$(basename "$file")" in *_posix.* | *_win32.*) [ "$folder" = files ] && continue ;; esac
    while IFS= read -r system; do
      echo "$file includes <$system>: only the backends and the safe files' system halves speak to the system"
      status=1
    done < <(sed -n "s@^#include <\\($system_headers\\)>.*@\\1@p" "$file")
  done < <(find "$folder" \( -name '*.h' -o -name '*.cpp' \) -type f | sort)
done
[ $status -eq 0 ] && echo "Every include names its folder and points down the floors; only the backends and the safe files' system halves include system headers."
exit $status
