#!/usr/bin/env bash
# velmorix --forget as a user runs it, the built program itself: in a home of its own (HOME,
# XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary folder), without a display, with a session
# bus of its own (dbus-run-session) and GNOME's real settings store (dconf) in that home. What
# Velmorix added goes, each said on one line; the user's shortcuts and the working folder stay
# as they were; a second run finds nothing; without a session bus it says what it could not
# check, and a KDE Plasma binding it cannot remove without KDE's shortcut service, or a GNOME
# shortcut without the bus that GNOME's settings are written through, fails the run.
#
#   check-forget.sh VELMORIX
set -euo pipefail
program=$(realpath "${1:?the velmorix program}")
for tool in dbus-run-session gsettings dconf; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
gsettings list-schemas | grep -qx org.gnome.settings-daemon.plugins.media-keys ||
  { echo "SKIPPED: GNOME's media-keys settings schema is not installed"; exit 77; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/runtime" "$home/work"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime PROGRAM=$program
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export GSETTINGS_BACKEND=dconf

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# same WHAT EXPECTED ACTUAL
same() {
  [ "$2" == "$3" ] || fail "$1: expected
$2
but found
$3"
}

folder=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings
ours_alt='io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture'
users_list="['$folder/custom0/', '$folder/custom2/']"
export folder ours_alt users_list

# The working folder: the program's settings files and a screenshot, never touched.
cd "$home/work"
printf '255\n' >color_set.txt
printf 'BM' >captured_screen.bmp
work_before=$(find . -printf '%p %s %m\n' | sort)

# Everything that needs the session bus runs inside one.
dbus-run-session -- bash -euo pipefail -c '
  fail() { echo "FAILED: $*" >&2; exit 1; }
  custom() { echo "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$folder/$1/"; }
  # The user'"'"'s two shortcuts around the one Velmorix added.
  gsettings set "$(custom custom0)" name "Terminal"
  gsettings set "$(custom custom0)" command "kgx"
  gsettings set "$(custom custom0)" binding "<Super>t"
  gsettings set "$(custom custom1)" name "Velmorix で撮影"
  gsettings set "$(custom custom1)" command "$PROGRAM --capture"
  gsettings set "$(custom custom1)" binding "<Super><Alt>c"
  gsettings set "$(custom custom2)" name "Capture"
  gsettings set "$(custom custom2)" command "velmorix --capture"
  gsettings set "$(custom custom2)" binding "Print"
  gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings \
    "[\"$folder/custom0/\", \"$folder/custom1/\", \"$folder/custom2/\"]"
  users_before=$(dconf dump "$folder/custom0/"; dconf dump "$folder/custom2/")
  # The settings folder, and the entry a crashed Velmorix left in kwinrc.
  mkdir -m 700 "$XDG_CONFIG_HOME/velmorix"
  printf "token" >"$XDG_CONFIG_HOME/velmorix/screencast-restore-token"
  printf "no" >"$XDG_CONFIG_HOME/velmorix/gnome-shortcut-declined"
  printf "[General]\nX=1\n\n[ModifierOnlyShortcuts]\nAlt=%s\n" "$ours_alt" >"$XDG_CONFIG_HOME/kwinrc"

  status=0
  "$PROGRAM" --forget >"$HOME/out" 2>"$HOME/err" || status=$?
  [ "$status" = 0 ] || fail "velmorix --forget ended with $status: $(cat "$HOME/err")"
  [ ! -s "$HOME/err" ] || fail "velmorix --forget wrote to standard error: $(cat "$HOME/err")"
  expected="GNOME の設定から、Velmorix が追加したカスタムショートカット「Velmorix で撮影」（キー <Super><Alt>c、コマンド $PROGRAM --capture）を削除しました。
正しく終了しなかった Velmorix が KWin の設定ファイル $XDG_CONFIG_HOME/kwinrc に残した [Alt] の設定（[ModifierOnlyShortcuts] グループの Alt の行）を削除しました。
Velmorix の設定フォルダーを中身ごと削除しました: $XDG_CONFIG_HOME/velmorix（GNOME の撮影キーの提案に「いいえ」と答えた記録、画面の撮影を毎回確認しないための許可）"
  [ "$(cat "$HOME/out")" == "$expected" ] || fail "velmorix --forget said
$(cat "$HOME/out")
instead of
$expected"

  list=$(gsettings get org.gnome.settings-daemon.plugins.media-keys custom-keybindings)
  [ "$list" == "$users_list" ] || fail "the list of custom shortcuts is now $list"
  [ -z "$(dconf dump "$folder/custom1/")" ] || fail "the keys of our shortcut stayed: $(dconf dump "$folder/custom1/")"
  [ "$(dconf dump "$folder/custom0/"; dconf dump "$folder/custom2/")" == "$users_before" ] ||
    fail "the user'"'"'s shortcuts changed"
  [ "$(cat "$XDG_CONFIG_HOME/kwinrc")" == "$(printf "[General]\nX=1")" ] || fail "kwinrc is now: $(cat "$XDG_CONFIG_HOME/kwinrc")"
  [ ! -e "$XDG_CONFIG_HOME/velmorix" ] || fail "the settings folder is still there"

  # Once more: nothing is left.
  "$PROGRAM" --forget >"$HOME/out" 2>"$HOME/err" || fail "the second run ended with $?"
  [ "$(cat "$HOME/out")" == "Velmorix が追加したものは何も残っていませんでした。" ] || fail "the second run said: $(cat "$HOME/out")"
'
same "the working folder" "$work_before" "$(find . -printf '%p %s %m\n' | sort)"

# Without a session bus: it says what it could not check, and finds the rest.
status=0
"$program" --forget >"$home/out" 2>"$home/err" || status=$?
same "exit status without a session bus" 0 "$status"
same "output without a session bus" "Velmorix が追加したものは何も残っていませんでした。" "$(cat "$home/out")"
grep -qF "velmorix: セッションの D-Bus に接続できないため、Velmorix が動いているかどうかを確認できませんでした。" "$home/err" ||
  fail "no word about the missing session bus: $(cat "$home/err")"
# A KDE Plasma binding of ours waits in kglobalaccel's file; without kglobalaccel it stays, and
# the run fails saying so.
printf '[io.github.velmorix.Velmorix]\n_k_friendly_name=Velmorix\ncapture=Alt,Alt,スクリーンショットを撮る（Velmorix）\n' \
  >"$XDG_CONFIG_HOME/kglobalshortcutsrc"
status=0
"$program" --forget >"$home/out" 2>"$home/err" || status=$?
same "exit status with a Plasma binding left" 1 "$status"
grep -qF "velmorix: KDE Plasma のショートカットの設定に Velmorix の撮影のショートカットが残っていますが（$XDG_CONFIG_HOME/kglobalshortcutsrc）" "$home/err" ||
  fail "no word about the Plasma binding: $(cat "$home/err")"
same "output with a Plasma binding left" "" "$(cat "$home/out")"
rm "$XDG_CONFIG_HOME/kglobalshortcutsrc"
# GNOME's shortcut of ours is read without a session bus (dconf reads its file itself) but
# cannot be removed without one (dconf writes through its service): it stays, and the run fails
# saying so.
dbus-run-session -- bash -euo pipefail -c '
  custom="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$folder/custom1/"
  gsettings set "$custom" name "Velmorix で撮影"
  gsettings set "$custom" command "$PROGRAM --capture"
  gsettings set "$custom" binding "<Super><Alt>c"
  gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings "[\"$folder/custom0/\", \"$folder/custom1/\"]"
' 2>/dev/null
dconf_before=$(dconf dump /)
status=0
"$program" --forget >"$home/out" 2>"$home/err" || status=$?
same "exit status with GNOME's shortcut and no session bus" 1 "$status"
grep -qF "velmorix: セッションの D-Bus に接続できないため、GNOME の設定にある Velmorix のカスタムショートカット「Velmorix で撮影」を削除できませんでした。" "$home/err" ||
  fail "no word about GNOME's shortcut: $(cat "$home/err")"
same "GNOME's settings without a session bus" "$dconf_before" "$(dconf dump /)"
same "the working folder" "$work_before" "$(find . -printf '%p %s %m\n' | sort)"
echo "velmorix --forget: all checks passed"
