#!/usr/bin/env bash
# Builds the benchmark programs with the application's optimisation (RelWithDebInfo) and runs
# them; every figure is a ratio measured in this one run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target thudcraft_kick_bench thudcraft_pitch_engine_bench

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo
build/app/bench/thudcraft_kick_bench
echo
build/app/bench/thudcraft_pitch_engine_bench
