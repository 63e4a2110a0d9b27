#!/usr/bin/env bash
# Builds the VST3 and LV2 plug-ins and installs them for the current user, into ~/.vst3 and
# ~/.lv2, where hosts on Linux look for them. An older installed copy is replaced.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_VST3 Thudcraft_LV2

artefacts=build/app/app/Thudcraft_artefacts/RelWithDebInfo
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Thudcraft.vst3" "$HOME/.lv2/Thudcraft.lv2"
cp -r "$artefacts/VST3/Thudcraft.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Thudcraft.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Thudcraft.vst3 and $HOME/.lv2/Thudcraft.lv2"
