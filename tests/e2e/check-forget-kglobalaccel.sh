#!/usr/bin/env bash
# velmorix --forget against KDE's real global shortcut service: kglobalaccel5 (KDE Frameworks 5;
# Plasma 6 hosts the same D-Bus interface in KWin) on a session bus and an X server of the
# check's own, its file in a home of the check's own. The bindings are made as
# xdg-desktop-portal-kde makes them (a component named by our application id, or by a session,
# "token_…", holding the shortcut "capture" with our description) and marked inactive, as when
# the portal's session has ended. With kglobalaccel stopped, its file tells that ours wait
# there and the run fails saying so; with it running, ours go and leave its file, a user's
# component stays; a binding a running program still holds stays, and the run fails saying so.
#
#   check-forget-kglobalaccel.sh VELMORIX
set -euo pipefail
program=$(realpath "${1:?the velmorix program}")
for tool in kglobalaccel5 Xvfb dbus-run-session gdbus; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime PROGRAM=$program
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export GSETTINGS_BACKEND=memory

dbus-run-session -- bash -euo pipefail -c '
  fail() { echo "FAILED: $*" >&2; exit 1; }
  # An X server of its own for kglobalaccel5 (it grabs keys there), and kglobalaccel5 itself.
  exec 3<> <(:)
  Xvfb -displayfd 3 -nolisten tcp >"$HOME/xvfb.log" 2>&1 &
  xvfb=$!
  read -r -t 10 number <&3 || fail "Xvfb did not start: $(cat "$HOME/xvfb.log")"
  DISPLAY=:$number kglobalaccel5 >"$HOME/kglobalaccel.log" 2>&1 &
  kglobalaccel=$!
  trap "kill $kglobalaccel $xvfb 2>/dev/null; wait" EXIT
  # Waits until kglobalaccel owns its name (a call to it would have the bus start one without
  # the display).
  wait_for_kglobalaccel() {
    for _ in $(seq 100); do
      gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
        org.kde.kglobalaccel | grep -q true && return
      sleep 0.1
    done
    fail "kglobalaccel5 did not start: $(cat "$HOME/kglobalaccel.log")"
  }
  wait_for_kglobalaccel
  call() { gdbus call --session -d org.kde.kglobalaccel -o /kglobalaccel -m "org.kde.KGlobalAccel.$1" "${@:2}" >/dev/null; }
  description="スクリーンショットを撮る（Velmorix）"
  # bind COMPONENT SHORTCUT NAME KEY [held]: a shortcut as a program registers it through
  # KDE'"'"'s library; without "held" the program has gone since.
  bind() {
    local id="[\"$1\", \"$2\", \"$1\", \"$3\"]"
    call doRegister "$id"
    call setShortcut "$id" "[$4]" 2
    [ "${5:-}" = held ] || call setInactive "$id"
  }
  components() {
    gdbus call --session -d org.kde.kglobalaccel -o /kglobalaccel -m org.kde.KGlobalAccel.allMainComponents |
      grep -oE "\[.[A-Za-z0-9._]+" | cut -c3- | sort | tr "\n" " "
  }
  bind io.github.velmorix.Velmorix capture "$description" 16777251  # Alt
  bind token_a1 capture "$description" 16777264                     # F1
  bind token_b2 toggle "Toggle" 16777265                            # F2, a user'"'"'s
  [ "$(components)" = "io.github.velmorix.Velmorix token_a1 token_b2 " ] || fail "kglobalaccel holds $(components)"

  # kglobalaccel writes its file a moment after a change. Without kglobalaccel the file tells
  # that ours wait there, and the run fails saying so.
  file=$XDG_CONFIG_HOME/kglobalshortcutsrc
  for _ in $(seq 50); do grep -q "^toggle=F2," "$file" 2>/dev/null && break; sleep 0.1; done
  grep -q "^toggle=F2," "$file" || fail "kglobalaccel did not write its file: $(cat "$file")"
  kill $kglobalaccel
  wait $kglobalaccel || true
  status=0
  "$PROGRAM" --forget >"$HOME/out" 2>"$HOME/err" || status=$?
  [ "$status" = 1 ] || fail "without kglobalaccel velmorix --forget ended with $status"
  grep -qF "velmorix: KDE Plasma のショートカットの設定に Velmorix の撮影のショートカットが残っていますが（$file）" "$HOME/err" ||
    fail "without kglobalaccel it said: $(cat "$HOME/err")"
  DISPLAY=:$number kglobalaccel5 >>"$HOME/kglobalaccel.log" 2>&1 &
  kglobalaccel=$!
  trap "kill $kglobalaccel $xvfb 2>/dev/null; wait" EXIT
  wait_for_kglobalaccel
  [ "$(components)" = "io.github.velmorix.Velmorix token_a1 token_b2 " ] || fail "kglobalaccel read back $(components)"

  status=0
  "$PROGRAM" --forget >"$HOME/out" 2>"$HOME/err" || status=$?
  [ "$status" = 0 ] || fail "velmorix --forget ended with $status: $(cat "$HOME/err")"
  expected="KDE Plasma のショートカットから、Velmorix の撮影のショートカット（io.github.velmorix.Velmorix）を削除しました。
KDE Plasma のショートカットから、Velmorix の撮影のショートカット（token_a1）を削除しました。"
  [ "$(cat "$HOME/out")" == "$expected" ] || fail "velmorix --forget said
$(cat "$HOME/out")
instead of
$expected"
  [ "$(components)" = "token_b2 " ] || fail "kglobalaccel holds $(components) after the run"
  # kglobalaccel has written its file without them.
  grep -q "^\[token_b2\]" "$file" || fail "the user'"'"'s component left the file: $(cat "$file")"
  ! grep -q "io.github.velmorix.Velmorix\|token_a1\|$description" "$file" || fail "ours stayed in the file: $(cat "$file")"

  # A binding that a running program holds stays, and the run says so.
  bind io.github.velmorix.Velmorix capture "$description" 16777251 held
  status=0
  "$PROGRAM" --forget >"$HOME/out" 2>"$HOME/err" || status=$?
  [ "$status" = 1 ] || fail "with a held binding velmorix --forget ended with $status"
  grep -qF "velmorix: KDE Plasma のショートカットから Velmorix の撮影のショートカット（io.github.velmorix.Velmorix）を削除できませんでした。" \
    "$HOME/err" || fail "with a held binding it said: $(cat "$HOME/err")"
  [ "$(components)" = "io.github.velmorix.Velmorix token_b2 " ] || fail "kglobalaccel holds $(components)"
'
echo "velmorix --forget with kglobalaccel: all checks passed"
