#!/usr/bin/env bash
# Installs what is missing, builds Velmorix and runs every test: the behaviour tests on the
# simulated desktop and the end-to-end tests of the real program on a private X server, then
# the behaviour tests again in a build with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake --preset default
cmake --build --preset default
ctest --preset default

# The behaviour tests once more with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset sanitize
cmake --build --preset sanitize --target velmorix_unit_tests velmorix_qt_tests
ctest --preset sanitize -L unit
