#!/usr/bin/env bash
# The README's pictures: the main window, the layers' effect view and the master row, each at
# 100 % and at 75 %, with a starter preset loaded and "Play" held.
#
#   scripts/docs-screenshots.sh [FOLDER]   saves main-100.png, effects-100.png, master-100.png and
#                                          the same at 75 in FOLDER (default docs/screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-docs/screenshots}")"
mkdir -p "$folder"
source scripts/app-harness.sh
cmake --build build/app --target thudcraft-render

kit="$home/Thudcraft Library"
build/app/cli/thudcraft-render --starter-kit "$kit" > /dev/null
printf '%s' "$kit" > "$home/.config/Thudcraft/library_path.txt"

for scale in 100 75; do
    if [ "$scale" = 75 ]; then
        printf '0.7500' > "$home/.config/Thudcraft/ui_scale.txt"
    fi
    export scale
    x11_session 1600x1600 200 <<'SESSION'
launch_app
window_geometry
sleep 2

# shoot NAME: the window while "Play" is held, so that the meter and playheads move.
shoot() {
    at $play_x 30
    xdotool mousedown 1
    sleep 0.25
    import -window "$window" "$folder/$1-$scale.png"
    xdotool mouseup 1
    sleep 1
}

# The sixth starter preset, "Tight Punch", which has effects on two layers.
for step in 1 2 3 4 5 6; do
    click $next_preset_x 30
done
sleep 2
shoot main
click $fx_x 30
sleep 1
shoot effects
click $fx_x 30
click $master_fx_x 30
sleep 1
window_geometry
shoot master
SESSION
done

echo "Screenshots: $folder/{main,effects,master}-{100,75}.png"
