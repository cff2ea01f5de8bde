#!/usr/bin/env bash
# The Windows release files as a user meets them. One step per call, in this order (CTest
# runs them):
#
#   check-windows-packages.sh build BUILD_DIR VERSION      makes both (`--target package`)
#   check-windows-packages.sh zip BUILD_DIR VERSION        the zip holds exactly Velmorix.exe,
#                                                          the guide and the licence
#   check-windows-packages.sh installer BUILD_DIR VERSION  under Wine, in a throw-away prefix on
#                                                          a private Xvfb: a silent install, its
#                                                          files, shortcut and "Apps" entry, the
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
    cmp "$results/zip/LICENSE.txt" "$tests/../../LICENSE" || fail "the zip's LICENSE.txt is not LICENSE"
    guide=$(cat "$results/zip/guide-ja.html")
    contains "the guide" "$guide" '<meta charset="utf-8">'
    contains "the guide" "$guide" '<html lang="ja">'
    contains "the guide's pictures" "$guide" 'src="data:image/png;base64,'
    [[ "$guide" != *'src="../'* ]] || fail "the guide points at a picture outside itself"
    ;;
  installer)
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
    uninstalled() { [ ! -e "$(unix_path "$program_folder")" ] && [ ! -e "$shortcut" ] && ! wine reg query "$key" >/dev/null 2>&1; }
    for _ in $(seq 60); do
      uninstalled && break
      sleep 0.5
    done
    [ ! -e "$(unix_path "$program_folder")" ] || fail "the uninstaller left $program_folder"
    [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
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
