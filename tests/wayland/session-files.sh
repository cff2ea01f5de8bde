# shellcheck shell=bash
# Sourced by the test scripts that run a command in a headless session (kwin-session.sh and
# gnome/mutter-session.sh run it as the plain user velmorix-test, who may not enter the build
# tree: a checkout in a private folder of mode 700 is fine, nothing above it is opened). What
# the command runs goes into temporary folders that user can read:
#
#   install_program BUILD_DIR      installs the program from a build folder into a fresh
#                                  temporary prefix, sets `prefix` to it and removes it when the
#                                  script exits; exits 1 when the installation fails
#   copy_for_session FOLDER FILE...  copies the files (the test tools, a test binary) into
#                                  FOLDER (made when missing; inside a folder the script removes
#                                  at its end), readable and runnable by everyone
install_program() { # BUILD_DIR
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmorix-prefix.XXXXXX")
  trap 'rm -rf -- "$prefix"' EXIT
  chmod 755 "$prefix"
  if ! cmake --install "$1" --prefix "$prefix" >"$prefix.install.log" 2>&1; then
    cat "$prefix.install.log" >&2
    rm -f "$prefix.install.log"
    exit 1
  fi
  rm -f "$prefix.install.log"
  chmod -R a+rX "$prefix"
  [[ -x $prefix/bin/velmorix ]] || { echo "the installation has no bin/velmorix" >&2; exit 1; }
}

copy_for_session() { # FOLDER FILE...
  local folder=$1
  shift
  mkdir -p -- "$folder"
  cp -- "$@" "$folder/"
  chmod -R a+rX "$folder"
}
