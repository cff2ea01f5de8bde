# The frame of a test that runs the installed program in a Debian 13 root (../plasma6/run.sh,
# ../gnome48/run.sh); sourced, not run (bash). It makes the program's Debian package from a
# build tree, makes a fresh root with make-root.sh, counts PASS/FAIL lines, and whatever
# happens unmounts the root and (unless kept) removes it at the end.
#
# The test sets root_test_name (for its scratch folder), build, root and keep_root, then calls:
#   root_test_begin                  scratch folder, the end's trap
#   check WHAT COMMAND...            one PASS/FAIL line; returns the command's success
#   root_test_package                the Debian package from $build (sets $package)
#   root_test_make_root WHAT LIST    the fresh root with that package list, as one check
#   root_test_session WHAT COMMAND...  runs a command whose output ends "N passed, N failed"
#                                    (checks in a session), passes its lines on, counts them
# At the end the run prints "N passed, N failed" and exits 0 only when all passed.
trixie_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$trixie_scripts/root-mounts.sh"

passed=0
failed=0
check() { # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
    return 1
  fi
}

root_test_remove_root() {
  unmount_root "$root" || return 1
  # Only the root's own files: nothing that might still be mounted below it is crossed.
  rm -rf --one-file-system -- "$root" "$root.debootstrap.log"
}

root_test_finish() {
  trap - EXIT INT TERM HUP
  unmount_root "$root" || { echo "FAIL: $root is still mounted"; failed=$((failed + 1)); }
  if [[ $keep_root -eq 1 ]]; then
    echo "run: the root stays in $root"
  else
    root_test_remove_root || true
  fi
  rm -rf -- "$scratch"
  echo "$passed passed, $failed failed"
  # An explicit status: a bare exit in a trap handler gives the status from before the trap.
  [[ $failed -eq 0 ]] && exit 0
  exit 1
}

root_test_begin() {
  [[ $(id -u) -eq 0 ]] || { echo "run: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-$root_test_name.XXXXXX")
  trap root_test_finish EXIT
  trap 'echo "run: interrupted"; failed=$((failed + 1)); exit 130' INT TERM HUP
}

# The program's package, made apart from the build tree's own (another test may be making it).
root_test_make_package() {
  local log=$scratch/cpack.log
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$log" 2>&1 || { cat "$log"; return 1; }
  package=$(ls "$scratch"/package/velmorix_*_amd64.deb 2>/dev/null | head -n 1)
  [[ -n $package ]]
}
root_test_package() {
  check "the program's Debian package is made from $build" root_test_make_package
}

# A fresh root; a left-over of an earlier run goes first.
root_test_make_root() { # description, package list
  if [[ -e $root ]]; then
    root_test_remove_root || { echo "run: cannot remove the old $root" >&2; failed=$((failed + 1)); return 1; }
  fi
  check "$1" "$trixie_scripts/make-root.sh" "$root" "$package" "$2"
}

root_test_session() { # description, then the command
  local what=$1 out=$scratch/session.out status=0 line counts=""
  shift
  echo "--- $what"
  "$@" >"$out" 2>&1 || status=$?
  while IFS= read -r line; do
    if [[ $line =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
      counts=$line
      passed=$((passed + BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[2]))
      echo "    (this session: $line)"
    else
      echo "$line"
    fi
  done <"$out"
  if [[ -z $counts ]]; then
    echo "FAIL: $what: the session did not run its checks (status $status)"
    failed=$((failed + 1))
  elif [[ $status -ne 0 && $counts == *" 0 failed" ]]; then
    echo "FAIL: $what: the session ended with status $status (its processes or folder not cleaned away)"
    failed=$((failed + 1))
  fi
}
