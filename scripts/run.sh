#!/usr/bin/env bash
# Builds the standalone application and starts it; without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_Standalone

app=build/app/app/Thudcraft_artefacts/RelWithDebInfo/Standalone/Thudcraft

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting Thudcraft under Xvfb (virtual screen 1600x1300)."
    exec xvfb-run -a -s "-screen 0 1600x1300x24" "$app"
fi

exec "$app"
