#!/usr/bin/env bash
# Runs the standalone application under a virtual X server, playing through JACK's dummy
# driver, with a fresh home folder whose linked library holds one generated kick per layer.
#
#   scripts/screenshot.sh [FOLDER]   saves top-bar.png (the editor as it opens), rows.png (after
#                                    RANDOM filled all five layers) and master-row.png (after a
#                                    click on "Master FX") in FOLDER (default build/screenshots).
#
# First, on a 1920x1080 screen, it checks that the window opens wholly on the screen and that a
# resize keeps the editor's proportions and is stored (first-start-1080p.png, resized-1080p.png).
# On the way it checks that holding "Play" moves the output meter, and that dragging every
# row's sustain point down with the mouse changes the next note: two notes recorded from the
# application's JACK outputs, before and after the drag, must differ in their tails.
# Exits with status 1 when either check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$folder"
source scripts/app-harness.sh

# The first start on a 1920 x 1080 screen, in a home of its own so that the session below opens
# at 100 % again: the whole window must lie on the screen with the editor at most 90 % of its
# height. Then a size asked for as a whole (as a window manager does) must keep the editor's
# proportions, stay within that size, and be stored once the resizing pauses.
fit_home="$home/fit-home"
mkdir -p "$fit_home"
cp -r "$home/.config" "$fit_home/"
HOME="$fit_home" x11_session 1920x1080 120 <<'SESSION'
launch_app
sleep 2
grab first-start-1080p.png

# in_proportion WIDTH HEIGHT: the editor's height is its width's share of the design, within a pixel.
in_proportion() {
    local expected=$((($1 * design_height + design_width / 2) / design_width))
    [ $(($2 - expected)) -ge -1 ] && [ $(($2 - expected)) -le 1 ]
}

window_geometry
echo "First start at 1920x1080: the window is ${WIDTH}x$HEIGHT at ($X, $Y), the editor $((WIDTH - frame_width))x$((HEIGHT - frame_height))"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1920 ] && [ $((Y + HEIGHT)) -le 1080 ] ||
    fail "the window does not fit the screen"
[ $((HEIGHT - frame_height)) -le 972 ] || fail "the editor is higher than 90 % of the screen"
in_proportion $((WIDTH - frame_width)) $((HEIGHT - frame_height)) || fail "the editor lost its proportions"
[ ! -e "$HOME/.config/Thudcraft/ui_scale.txt" ] || fail "fitting the first size to the screen stored a scale"

xdotool windowsize "$window" 1000 700
sleep 1.5
window_geometry
editor_width=$((WIDTH - frame_width))
stored="$(cat "$HOME/.config/Thudcraft/ui_scale.txt" 2> /dev/null || true)"
echo "Asked for 1000x700: the window is ${WIDTH}x$HEIGHT, the editor ${editor_width}x$((HEIGHT - frame_height)), stored scale $stored"
[ "$WIDTH" -le 1000 ] && [ "$HEIGHT" -le 700 ] || fail "the window grew past the size asked for"
in_proportion "$editor_width" $((HEIGHT - frame_height)) || fail "the resized editor lost its proportions"
[ "$stored" = "$(awk -v width="$editor_width" -v design="$design_width" 'BEGIN { printf "%.4f", width / design }')" ] ||
    fail "the resized scale was not stored"
grab resized-1080p.png
SESSION

x11_session 1600x1300 300 <<'SESSION'
start_app
sleep 3

grab top-bar.png

click $random_x 30 # RANDOM
sleep 1
grab rows.png
crop $meter_bars "$HOME/meter-silent.png" # the output meter
xdotool mousemove --window "$window" $((editor_x + play_x)) $((editor_y + 30)) mousedown 1 # hold "Play"
sleep 0.4
crop $meter_bars "$HOME/meter-playing.png"
xdotool mouseup 1
sleep 1.5

# One note, recorded from the application's two outputs.
mapfile -t outputs < <(jack_lsp | grep -v '^system:' | grep ':out_' | head -n 2)
record() {
    jack_rec -f "$1" -d 2 -b 16 "${outputs[@]}" > /dev/null &
    local recorder=$!
    sleep 0.3
    xdotool mousemove --window "$window" $((editor_x + play_x)) $((editor_y + 30)) mousedown 1
    sleep 1.2
    xdotool mouseup 1
    wait $recorder
}
record "$HOME/before.wav"

# Row i's sample view spans (368, 77 + 210 i) to (1182, 265 + 210 i), its plot 8 inside that.
# With the generated kick the sustain point "S" sits at (790, 85 + 210 i), at full level; each is
# dragged to the bottom of its plot, which silences the sustain and all that follows. The steps
# are slow so that the press lands on the handle, not where the pointer was before.
drag_sustain_point() {
    local top=$((editor_y + 85 + 210 * $1))
    xdotool mousemove --window "$window" $((editor_x + 790)) "$top"
    sleep 0.2
    xdotool mousedown 1
    for step in 20 50 90 130 172; do
        sleep 0.1
        xdotool mousemove --window "$window" $((editor_x + 790)) $((top + step))
    done
    sleep 0.1
    xdotool mouseup 1
    sleep 0.2
}
for row in 0 1 2 3 4; do
    drag_sustain_point "$row"
done
sleep 0.5
grab rows-after-drag.png
record "$HOME/after.wav"

click $master_fx_x 30 # "Master FX"
sleep 1
grab master-row.png

difference="$(compare -metric AE "$HOME/meter-silent.png" "$HOME/meter-playing.png" null: 2>&1 || true)"
echo "Meter pixels changed while Play was held: $difference"
[ "${difference%% *}" != "0" ]

# The tails (0.4 to 1.0 s after each note's onset) must differ by more than a third in energy.
python3 - "$HOME/before.wav" "$HOME/after.wav" <<'PY'
import struct, sys, wave

def tail_energy(path):
    with wave.open(path) as f:
        rate, channels = f.getframerate(), f.getnchannels()
        data = f.readframes(f.getnframes())
    left = [v for v in struct.unpack("<%dh" % (len(data) // 2), data)[::channels]]
    onset = next((i for i, v in enumerate(left) if abs(v) > 300), None)
    if onset is None:
        sys.exit("no note in " + path)
    return sum(v * v for v in left[onset + int(0.4 * rate) : onset + int(1.0 * rate)])

before, after = tail_energy(sys.argv[1]), tail_energy(sys.argv[2])
change = abs(after - before) / max(before, 1)
print("Tail energy before and after the drag: %d, %d (change %.0f %%)" % (before, after, 100 * change))
sys.exit(0 if change > 0.33 else "the drag did not change the next note")
PY
SESSION

echo "Screenshots: $folder/first-start-1080p.png $folder/resized-1080p.png $folder/top-bar.png $folder/rows.png $folder/rows-after-drag.png $folder/master-row.png"
