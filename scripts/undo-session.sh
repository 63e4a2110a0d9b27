#!/usr/bin/env bash
# Undo in the standalone application under a virtual X server: for a knob drag, an envelope
# handle drag and a sample step on the Transient row, the part of the screen the edit touches
# must change, and after Ctrl+Z it must look as it did before the edit; Ctrl+Shift+Z brings the
# knob's edit back. The tuner must be drawn in the top bar beside "Play".
#
#   scripts/undo-session.sh [FOLDER]   saves undo-*.png in FOLDER (default build/screenshots).
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$folder"
source scripts/app-harness.sh

# A second sample in the Transient folder, so that its row can step.
write_kick "$home/library/Transient/click.wav" 180

x11_session 1600x1300 300 <<'SESSION'
start_app
sleep 3
click $random_x 30 # RANDOM fills every row
sleep 1.5

# The Transient row lies at (10, 69) in the editor. Its gain knob is centred at (52, 204), its
# sample name at (230, 87) and ">" at (345, 87); with the generated kick its sustain point "S"
# sits at (790, 85).
knob_box="19 173 68 68"
name_box="130 77 190 20"
view_box="368 77 814 188"

# snap BOX FILE: crops BOX with the pointer resting on the logo, where it lights nothing up.
snap() {
    at 60 30
    sleep 0.3
    crop $1 $2 $3 $4 "$5"
}

# alike A B: the two images agree but for anti-aliasing (no pixel differs by 10 % or more). A
# handle drawn back where it was can differ in a few edge pixels from how it was first drawn.
alike() {
    local pixels
    pixels="$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true)"
    [ "${pixels%% *}" = "0" ]
}

# edit NAME BOX ACTION...: crops BOX before and after the action and after Ctrl+Z; the edit must
# change it and the undo bring it back.
edit() {
    local name="$1" box="$2"
    shift 2
    snap $box "$HOME/$name-before.png"
    "$@"
    sleep 1
    snap $box "$HOME/$name-edited.png"
    differs "$HOME/$name-before.png" "$HOME/$name-edited.png" || fail "the $name did not change the screen"
    xdotool key ctrl+z
    sleep 1
    snap $box "$HOME/$name-undone.png"
    for shot in before edited undone; do
        cp "$HOME/$name-$shot.png" "$folder/undo-${name// /-}-$shot.png"
    done
    alike "$HOME/$name-before.png" "$HOME/$name-undone.png" || fail "Ctrl+Z did not undo the $name"
    return 0
}

# drag X Y DY: presses at (X, Y), moves DY pixels down in small steps and lets go.
drag() {
    at "$1" "$2"
    xdotool mousedown 1
    for step in 1 2 3 4 5 6; do
        sleep 0.1
        at "$1" $(($2 + $3 * step / 6))
    done
    sleep 0.1
    xdotool mouseup 1
}

edit "knob drag" "$knob_box" drag 52 204 -60
edit "envelope drag" "$view_box" drag 790 85 120
edit "sample step" "$name_box" click 345 87

# Redo brings the knob's edit back.
drag 52 204 -60
sleep 1
snap $knob_box "$HOME/knob-dragged.png"
xdotool key ctrl+z
sleep 1
xdotool key ctrl+shift+z
sleep 1
snap $knob_box "$HOME/knob-redone.png"
alike "$HOME/knob-dragged.png" "$HOME/knob-redone.png" || fail "Ctrl+Shift+Z did not redo the knob drag"

crop 194 10 150 40 "$folder/undo-tuner.png"
grab undo-window.png
dark "$folder/undo-tuner.png" && fail "the tuner shows nothing"
echo "Undo and redo held for a knob drag, an envelope drag and a sample step"
SESSION
