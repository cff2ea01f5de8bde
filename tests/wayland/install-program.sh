# shellcheck shell=bash
# Sourced by the run scripts of the program's end-to-end tests (run-velmorix-kwin.sh,
# gnome/run-velmorix-mutter.sh): install_program BUILD_DIR installs the program from a build
# folder into a fresh temporary prefix, readable by the session's user, sets `prefix` to it and
# removes it when the script exits. Exits 1 when the installation fails.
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
