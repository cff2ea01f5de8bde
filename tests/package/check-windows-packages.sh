#!/usr/bin/env bash
# The Windows release files as a user meets them. One step per call, in this order (CTest
# runs them):
#
#   check-windows-packages.sh build BUILD_DIR VERSION      makes both (`--target package`)
#   check-windows-packages.sh zip BUILD_DIR VERSION        the zip holds exactly Velmorix.exe,
#                                                          the guide and the licence; the
#                                                          program's icon has every size Windows
#                                                          asks for
#   check-windows-packages.sh installer BUILD_DIR VERSION  under Wine, in a throw-away prefix on
#                                                          a private Xvfb: the program's icon and
#                                                          welcome picture, a silent install, its
#                                                          files, shortcuts and "Apps" entry, the
#                                                          program started by the shortcut, a
#                                                          silent uninstall that keeps the
#                                                          user's files
#
# A picture of the screen with the installed program is left in BUILD_DIR/package-test.
set -euo pipefail
step=${1:?build, zip or installer}
build=$(cd "${2:?the build folder}" && pwd)
version=${3:?the version}
tests=$(cd "$(dirname "$0")" && pwd)
zip="$build/Velmorix-$version-win64.zip"
installer="$build/Velmorix-$version-win64-setup.exe"
results="$build/package-test"
source "$tests/checks.sh"

# What the zip and the program folder hold besides the uninstaller, in `sorted` order.
program_files="LICENSE.txt
Velmorix.exe
guide-ja.html"
sorted() { LC_ALL=C sort; }

# The icon sizes Explorer, the Start menu and the task bar ask for, at 100 % to 250 % display
# scale; Windows scales another size to them, blurred.
icon_sizes="16x16 20x20 24x24 32x32 40x40 48x48 64x64 256x256"
# The resources of a Windows program as text (mingw-w64's windres reads them back).
resources() { x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null || fail "windres cannot read $1"; }
# icon_sizes_of PROGRAM: the sizes of the icon pictures among its resources, in one line.
icon_sizes_of() {
  resources "$1" | sed -n '/RT_ICON \*\//{n;n;p}' | tr -d ' L' |
    while IFS=, read -r header width height _; do
      # Each picture begins with its bitmap header (40 bytes), whose height counts the mask too.
      if [ "$header" = 0x28 ]; then echo "$((width))x$((height / 2))"; else echo "not-a-bitmap"; fi
    done | sort -n | paste -sd' '
}
# icon_pictures_of PROGRAM: its icon pictures, one a line, sorted: the same for two programs
# when both carry the same icon.
icon_pictures_of() {
  resources "$1" | awk '/RT_ICON \*\//{inside = 1; line = ""; next}
                        inside && /^END/ {print line; inside = 0; next}
                        inside {line = line $0}' | sorted
}

case "$step" in
  build)
    rm -f "$zip" "$installer"
    cmake --build "$build" --target package
    [ -f "$zip" ] || fail "no $zip after the package target"
    [ -f "$installer" ] || fail "no $installer after the package target"
    contains "the installer's file type" "$(file -b "$installer")" "PE32+ executable (GUI) x86-64"
    ;;
  zip)
    same "the zip's files" "$program_files" "$(unzip -Z1 "$zip" | sorted)"
    mkdir -p "$results" && rm -rf "$results/zip" && unzip -q "$zip" -d "$results/zip"
    cmp "$results/zip/Velmorix.exe" "$build/Velmorix.exe" || fail "the zip's Velmorix.exe is not the one built"
    same "the icon sizes of Velmorix.exe" "$icon_sizes" "$(icon_sizes_of "$results/zip/Velmorix.exe")"
    cmp "$results/zip/LICENSE.txt" "$tests/../../LICENSE" || fail "the zip's LICENSE.txt is not LICENSE"
    guide=$(cat "$results/zip/guide-ja.html")
    contains "the guide" "$guide" '<meta charset="utf-8">'
    contains "the guide" "$guide" '<html lang="ja">'
    contains "the guide's pictures" "$guide" 'src="data:image/png;base64,'
    [[ "$guide" != *'src="../'* ]] || fail "the guide points at a picture outside itself"
    ;;
  installer)
    # The installer shows the program's own icon, and on its welcome and finish pages the
    # picture the build drew, not the installer tool's.
    same "the installer's icon sizes" "$icon_sizes" "$(icon_sizes_of "$installer")"
    [ "$(icon_pictures_of "$installer")" == "$(icon_pictures_of "$build/Velmorix.exe")" ] ||
      fail "the installer's icon is not the program's"
    welcome="$build/platform/win32/installer-welcome.bmp"
    contains "the welcome picture" "$(file -b "$welcome")" "PC bitmap, Windows 3.x format, 164 x 314 x 24"
    contains "the installer's script" "$(cat "$build/_CPack_Packages/win64/NSIS/project.nsi")" \
      "!define MUI_WELCOMEFINISHPAGE_BITMAP \"$welcome\""

    session="$results/wine-installer"
    export HOME="$session/home"  # the prefix's user folders stay inside the session
    mkdir -p "$HOME"
    wine_session() { "$tests/../e2e/wine-session.sh" "$@"; }
    trap 'wine_session stop "$session"' EXIT
    wine_session start "$session"
    export WINEPREFIX="$session/prefix" WINEDEBUG=-all DISPLAY=":$(head -n1 "$session/display")"
    unix_path() { winepath -u "$1" 2>/dev/null; }
    windows_value() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

    wine_session run "$session" "$(winepath -w "$installer" 2>/dev/null)" /S
    local_app_data=$(windows_value LOCALAPPDATA)
    profile=$(windows_value USERPROFILE)
    program_folder="$local_app_data\\Programs\\Velmorix"
    working_folder="$profile\\Pictures\\Velmorix"
    start_menu="$(windows_value APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
    same "the installed files" "$(printf '%s\n' "$program_files" Uninstall.exe | sorted)" \
      "$(ls "$(unix_path "$program_folder")" | sorted)"
    cmp "$(unix_path "$program_folder\\Velmorix.exe")" "$build/Velmorix.exe" || fail "the installed Velmorix.exe is not the one built"
    [ -d "$(unix_path "$working_folder")" ] || fail "no working folder $working_folder"

    shortcut="$(unix_path "$start_menu\\Velmorix.lnk")"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut $start_menu\\Velmorix.lnk"
    link=$(lnkinfo "$shortcut")
    shortcut_field() { sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" <<<"$link"; }
    same "the shortcut's target" "$program_folder\\Velmorix.exe" "$(shortcut_field "Local path")"
    same "the shortcut's working folder" "$working_folder" "$(shortcut_field "Working directory")"
    guide_shortcut="$(unix_path "$start_menu\\Velmorix 使い方ガイド.lnk")"
    [ -f "$guide_shortcut" ] || fail "no Start-menu shortcut to the guide, $start_menu\\Velmorix 使い方ガイド.lnk"
    same "the guide shortcut's target" "$program_folder\\guide-ja.html" \
      "$(lnkinfo "$guide_shortcut" | sed -n "s/^[[:space:]]*Local path[[:space:]]*: //p")"

    key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorix'
    entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
    for value in "DisplayName    REG_SZ    Velmorix" "DisplayVersion    REG_SZ    $version" \
                 "Publisher    REG_SZ    the Velmorix authors" \
                 "DisplayIcon    REG_SZ    $program_folder\\Velmorix.exe,0" \
                 "UninstallString    REG_SZ    \"$program_folder\\Uninstall.exe\""; do
      contains "the uninstall key" "$entry" "$value"
    done
    size=$(sed -n 's/.*EstimatedSize    REG_DWORD    //p' <<<"$entry")
    [ -n "$size" ] && [ $((size)) -gt 0 ] || fail "no EstimatedSize in the uninstall key:
$entry"

    # Started as from the Start menu: by its shortcut, in the working folder.
    wine start "$(winepath -w "$shortcut" 2>/dev/null)" >/dev/null 2>&1
    wait_for_window "the installed program" /dev/null
    wait_for_file "$(unix_path "$working_folder\\$kScaleFile")" "the program's settings file in its working folder"
    /usr/bin/import -window root "$results/installed-windows-program.png"
    wine taskkill /IM Velmorix.exe /F >/dev/null 2>&1 || true
    echo "a screenshot of the user's" >"$(unix_path "$working_folder\\captured_screen.bmp")"

    # The uninstaller copies itself elsewhere and returns at once: its work is awaited.
    wine "$program_folder\\Uninstall.exe" /S
    uninstalled() { [ ! -e "$(unix_path "$program_folder")" ] && [ ! -e "$shortcut" ] && [ ! -e "$guide_shortcut" ] && ! wine reg query "$key" >/dev/null 2>&1; }
    for _ in $(seq 60); do
      uninstalled && break
      sleep 0.5
    done
    [ ! -e "$(unix_path "$program_folder")" ] || fail "the uninstaller left $program_folder"
    [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
    [ ! -e "$guide_shortcut" ] || fail "the uninstaller left the guide's shortcut"
    ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the key $key"
    [ -f "$(unix_path "$working_folder\\captured_screen.bmp")" ] || fail "the uninstaller removed the user's screenshot"
    [ -f "$(unix_path "$working_folder\\$kScaleFile")" ] || fail "the uninstaller removed the user's settings"
    ;;
  *)
    echo "usage: $0 build|zip|installer BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
echo "$step: passed"
