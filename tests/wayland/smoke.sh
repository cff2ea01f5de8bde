#!/usr/bin/env bash
# Smoke test of the headless KWin session: a full-screen native Wayland window appears and
# gets the keyboard focus, the fake-input tool moves the pointer onto a known spot of it and
# types a key that reaches it, and a tool without its desktop entry is refused fake input.
#
# usage: smoke.sh [TOOLS_DIR]
#   TOOLS_DIR holds velmorix-test-window and velmorix-fake-input (built from tests/wayland);
#   without it the tools are built into a temporary folder first.
# Exit code 0 when every check passed, 77 when something the session needs is missing;
# prints "N passed, N failed".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# Exit code 77 (skipped, for CTest's SKIP_RETURN_CODE) where the session cannot be had.
for tool in kwin_wayland Xwayland dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (see packages.txt)"; exit 77; }
done
tools=${1:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-wayland-smoke.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"

if [[ -z $tools ]]; then
  cmake -S "$here" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/cmake.log" 2>&1 \
    && cmake --build "$scratch/build" >>"$scratch/cmake.log" 2>&1 \
    || { cat "$scratch/cmake.log" >&2; exit 1; }
  tools=$scratch/build
fi
tools=$(cd "$tools" && pwd)
for tool in velmorix-test-window velmorix-fake-input; do
  [[ -x $tools/$tool ]] || { echo "smoke: $tools/$tool is missing" >&2; exit 1; }
done
# The tools where the session's user can read them (it may not enter the build tree).
# shellcheck source=session-files.sh
source "$here/session-files.sh"
copy_for_session "$scratch/tools" "$tools/velmorix-test-window" "$tools/velmorix-fake-input"
tools=$scratch/tools
# A second copy of the fake-input tool that no desktop entry names.
cp "$tools/velmorix-fake-input" "$scratch/unlisted-fake-input"

# The part that runs inside the session (as the session's user).
cat >"$scratch/inside.sh" <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
tools=$1
unlisted=$2
out=$KWIN_SESSION_DIR/window.out
source "$(dirname "$0")/check-helpers.sh"
# Waits until the window has reported a line matching $1.
saw() { saw_in "$out" "$1"; }

"$tools/velmorix-test-window" --fullscreen --color 20c040 </dev/null >"$out" 2>"$out.err" &
window=$!

check "the window is shown at the full screen size" saw '^ready 1280 1024$'
check "the window gets the keyboard focus" saw '^focus in$'
check "fake input moves the pointer onto the window's spot (321, 234)" \
  "$tools/velmorix-fake-input" move 321 234
check "the window sees the pointer at (321, 234)" saw '^pointer (enter|motion) 321 234$'
check "fake input types the A key" "$tools/velmorix-fake-input" key 30 down ";" key 30 up
check "the key reaches the focused window" saw '^key 30 up$'
check "the window still has the focus (no focus out)" bash -c "! grep -q '^focus out$' '$out'"
"$unlisted" move 10 10 2>/dev/null
status=$?
check "a fake-input tool that no desktop entry names is refused (exit 2, got $status)" test "$status" -eq 2

kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
if [[ $failed -ne 0 ]]; then
  echo "--- window output:"
  cat "$out" "$out.err"
fi
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
EOF
chmod 755 "$scratch/inside.sh"
cp "$here/check-helpers.sh" "$scratch/"

exec_status=0
"$here/kwin-session.sh" --allow-wayland "$tools/velmorix-fake-input=org_kde_kwin_fake_input" -- \
  "$scratch/inside.sh" "$tools" "$scratch/unlisted-fake-input" || exec_status=$?
exit "$exec_status"
