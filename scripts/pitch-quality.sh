#!/usr/bin/env bash
# Builds the pitch-engine quality benchmark with the application's optimisation and runs it on
# the generated kicks and the audio files of the folders given. Without folders it fetches the
# drum samples of Debian's lmms-common (never committed) into build/kicks and uses their kicks.
# The rubberband, soundstretch and sox tools are installed so that they are measured beside ours.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh rubberband-cli soundstretch sox
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF -DTHUDCRAFT_BUILD_BENCH=ON
cmake --build build/app --target thudcraft_pitch_quality_bench

folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
    kicks="$PWD/build/kicks"
    if [ ! -d "$kicks" ]; then
        work="$(mktemp -d)"
        (cd "$work" && apt-get download lmms-common && dpkg -x lmms-common_*.deb extracted)
        mkdir -p "$kicks"
        find "$work/extracted" -path '*/samples/drums/*' \( -name 'bassdrum*' -o -name 'kick*' \) \
            -exec cp {} "$kicks" \;
        rm -rf "$work"
    fi
    folders=("$kicks")
fi

build/app/bench/thudcraft_pitch_quality_bench "${folders[@]}"
