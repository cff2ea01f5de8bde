#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test: the behaviour tests on
# the simulated desktop, the Windows backend's own tests under Wine, the end-to-end tests of
# the Linux program on a private X server and of Velmorix.exe under Wine on one, the release
# files (label `package`: each preset's first package test builds its `package` target, the
# others install and check what it made), then the behaviour tests again in a build with the
# address and undefined-behaviour sanitizers, and each reader of outside bytes under the fuzzer
# for a minute (label `fuzz`: a crash, a leak, a sanitizer's report or a broken rule fails it).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh test

# The Wayland tests run their desktop sessions as a plain user (velmorix-test), who must reach
# the build tree: a folder above the checkout that others may not enter (a checkout in a
# private temporary folder) is opened for entering only (o+x), never for listing, and said so.
if [ "$(id -u)" = 0 ]; then
  folder=$(pwd)
  while [ "$folder" != / ]; do
    if [ "$(stat -c %A "$folder" | cut -c10)" != x ] && [ "$(stat -c %A "$folder" | cut -c10)" != t ]; then
      chmod o+x "$folder"
      echo "test-velmorix: $folder may now be entered by other users (o+x), for the Wayland tests' session user" >&2
    fi
    folder=$(dirname "$folder")
  done
fi
cmake --preset default
cmake --build --preset default

# The Windows program, cross-built with mingw-w64; the end-to-end tests of the default preset
# run this build's Velmorix.exe.
cmake --preset windows
cmake --build --preset windows
ctest --preset windows

ctest --preset default

# The behaviour tests once more with AddressSanitizer and UndefinedBehaviorSanitizer, with the
# desktop trigger's tests (the edits of the user's kwinrc and GNOME shortcuts among them).
cmake --preset sanitize
cmake --build --preset sanitize --target velmorix_unit_tests velmorix_qt_tests velmorix_qt_trigger_tests
ctest --preset sanitize -L unit

# Every reader of outside bytes under libFuzzer with the same sanitizers, from its seeds.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
