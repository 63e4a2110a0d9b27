#!/usr/bin/env bash
# Builds the standalone application and starts it; without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_Standalone thudcraft-render

app=build/app/app/Thudcraft_artefacts/RelWithDebInfo/Standalone/Thudcraft
echo "Built the application ($app) and the command-line renderer ($PWD/build/app/cli/thudcraft-render)."

# Without a linked library the application asks for one; say what happens then.
library_file="${XDG_CONFIG_HOME:-$HOME/.config}/Thudcraft/library_path.txt"
if [ ! -s "$library_file" ] || [ ! -d "$(cat "$library_file")" ]; then
    cat <<'FIRST_RUN'
No Thudcraft library is linked yet. When the window opens, a folder chooser asks for one. It
opens in your home with a "Thudcraft Library" folder suggested: press "Choose" to take it (it is
made then), or pick another folder, or make one with "New folder...". Thudcraft creates its layer folders inside and fills them with the starter kit
(synthesized samples for all five layers and fourteen presets with previews), then loads the
first preset: press "Play" (or the space bar) to hear it, and ">" for the next.
A folder that already holds samples is linked as it is. Settings > "Add starter kit" adds the
kit to a linked library at any time, keeping every file that exists.
FIRST_RUN
fi

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting Thudcraft under Xvfb (virtual screen 1600x1300)."
    exec xvfb-run -a -s "-screen 0 1600x1300x24" "$app"
fi

exec "$app"
