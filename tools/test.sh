#!/bin/sh
# Builds a preset (release unless one is named) and runs every test of it,
# as many at once as this process may use processors.
#   sh tools/test.sh [PRESET]
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$jobs"
ctest --preset "$preset" --parallel "$jobs"
