#!/usr/bin/env bash
# Builds the project and runs every test.
#   ./run-tests.sh [BUILD_DIR] [extra cmake arguments...]
# BUILD_DIR defaults to "build". CTEST_ARGS may add ctest arguments.
set -euo pipefail
cd "$(dirname "$0")"
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-}
