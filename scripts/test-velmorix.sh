#!/usr/bin/env bash
# Installs what is missing, builds Velmorix and runs every test: the behaviour tests on the
# simulated desktop and the end-to-end tests of the real program on a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
