#!/usr/bin/env bash
# Proves that the build itself stops an upward include: puts a probe header with one into each
# floor's folder in turn, expects that floor's library to fail to build with the floor check's
# message, removes the probe, and expects the tree as it is to build. Usage: check-floors-build.sh BUILD_DIR
# (a configured build directory, such as scripts/test.sh leaves in build/tests).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-floors-build.sh BUILD_DIR}

probe=""
trap '[ -z "$probe" ] || rm -f "$probe"' EXIT

# folder, the library of its floor, an include of a higher floor (both ways of writing one).
probes=(
    "files thudcraft_files ../engine/Layer.h"
    "files thudcraft_files engine/Layer.h"
    "effects thudcraft_effects ../engine/Layer.h"
    "engine thudcraft_engine ../state/PresetFiles.h"
    "state thudcraft_state ../library/KickExport.h"
    "library thudcraft_library ../editor/Theme.h"
    "cli thudcraft_render_command ../app/PluginEntry.cpp"
    "editor thudcraft_editor ../app/PluginEntry.cpp"
)

failures=0
for row in "${probes[@]}"; do
    read -r folder target included <<< "$row"
    probe="$folder/FloorProbe.h"
    printf '#pragma once\n#include "%s"\n' "$included" > "$probe"
    if output=$(cmake --build "$build" --target "$target" 2>&1); then
        echo "FAIL: $target built with $probe including $included"
        failures=$((failures + 1))
    elif ! grep -q "$probe includes" <<< "$output"; then
        echo "FAIL: $target failed to build with $probe, but not at the floor check:"
        echo "$output" | tail -20
        failures=$((failures + 1))
    else
        echo "ok: $target does not build with $probe including $included"
    fi
    rm -f "$probe"
    probe=""
done

floorTargets=(thudcraft_files thudcraft_effects thudcraft_engine thudcraft_state thudcraft_library thudcraft_render_command thudcraft_editor)
if cmake --build "$build" --target "${floorTargets[@]}" > /dev/null; then
    echo "ok: the tree as it is builds every floor"
else
    echo "FAIL: the tree as it is does not build"
    failures=$((failures + 1))
fi

echo "Floor probes: $((${#probes[@]} + 1 - failures)) of $((${#probes[@]} + 1)) as expected"
[ "$failures" -eq 0 ]
