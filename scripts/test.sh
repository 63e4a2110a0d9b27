#!/usr/bin/env bash
# Builds the engine and its tests in Debug (JUCE assertions and leak checks on) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHUDCRAFT_BUILD_APP=OFF
cmake --build build/tests
ctest --test-dir build/tests --output-on-failure --no-tests=error -j 2
