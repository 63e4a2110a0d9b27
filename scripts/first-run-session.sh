#!/usr/bin/env bash
# The first minute of a new user, scripted under a virtual X server on a 1920 x 1080 screen from
# an empty home folder, with a screenshot of each step (first-run-*.png) checked:
#   1. the library chooser opens in the home with "Thudcraft Library" suggested;
#   2. "New folder..." makes "My Kicks" in it, which is chosen;
#   3. the window says how far the starter kit is written;
#   4. the kit's first preset is loaded and sounds on "Play" (through JACK's dummy driver), with
#      no word of a missing audio device; ">" then steps through the other starter presets, each
#      of which must light the output meter while "Play" is held; Options > "Save current
#      state..." writes the kick to a file and "Load a saved state..." brings it back;
#   5. started again without JACK, the top bar says that no audio device is open and offers the
#      audio settings, which the button opens.
#
#   scripts/first-run-session.sh [FOLDER]   saves the screenshots in FOLDER (default build/screenshots).
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$folder"
first_run=yes
source scripts/app-harness.sh

x11_session 1920x1080 400 <<'SESSION'
launch_app
window_geometry
echo "The window opened at ${WIDTH}x$HEIGHT, the editor $editor_width wide"

# chooser_click X Y: a click in the chooser, X from its left edge (negative: from its right) and
# Y from its bottom edge.
chooser_click() {
    eval "$(xdotool getwindowgeometry --shell "$chooser" | sed 's/^/CHOOSER_/')"
    local x=$1
    [ "$x" -lt 0 ] && x=$((CHOOSER_WIDTH + x))
    xdotool mousemove --window "$chooser" "$x" $((CHOOSER_HEIGHT - $2)) click 1
    sleep 1
}

step "1. the library chooser opens in the home"
chooser="$(window_named "Choose library folder")" || fail "no library chooser on the first run"
sleep 1
grab first-run-1-chooser.png
[ ! -e "$HOME/Thudcraft Library" ] || fail "the suggested folder was made before it was chosen"

step "2. a new folder made in it, and chosen"
crop $preset_name_box "$HOME/name-none.png"
chooser_click 60 32 # "New folder..."
window_named "New folder" > /dev/null || fail "\"New folder...\" asked for no name"
xdotool type --delay 15 "My Kicks"
xdotool key Return
sleep 1
[ -d "$HOME/My Kicks" ] || fail "no folder \"My Kicks\" was made in the home"
grab first-run-2-new-folder.png
chooser_click -60 32 # "Choose"

step "3. the starter kit is written"
sleep 0.3
grab first-run-3-writing-kit.png
crop 220 538 760 60 "$HOME/kit-progress.png"
dark "$HOME/kit-progress.png" && fail "the window did not say that the kit is being written"
for attempt in $(seq 120); do
    [ -s "$HOME/.config/Thudcraft/library_path.txt" ] && break
    sleep 0.5
done
[ "$(cat "$HOME/.config/Thudcraft/library_path.txt")" = "$HOME/My Kicks" ] || fail "the chosen folder was not linked"
samples="$(find "$HOME/My Kicks" -name '*.wav' -not -path '*/.previews/*' | wc -l)"
presets="$(find "$HOME/My Kicks/Presets" -name '*.tcpreset' | wc -l)"
echo "The starter kit holds $samples samples and $presets presets"
[ "$samples" -ge 40 ] && [ "$presets" -ge 12 ] || fail "the empty folder did not receive the starter kit"
sleep 5 # the first-run splash fades

step "4. the first preset is loaded and sounds on Play"
crop $preset_name_box "$HOME/name-1.png"
differs "$HOME/name-none.png" "$HOME/name-1.png" || fail "no preset was loaded with the kit"
meter_moves || fail "the first starter preset did not sound on Play"
crop $no_audio_notice_box "$HOME/notice.png"
has_colour "$HOME/notice.png" "$failure_colour" && fail "the top bar speaks of a missing audio device while JACK plays"
grab first-run-4-first-preset.png
mapfile -t names < <(find "$HOME/My Kicks/Presets" -maxdepth 1 -name '*.tcpreset' | sort)
echo "preset 1 of ${#names[@]} sounds"
for i in $(seq 1 $((${#names[@]} - 1))); do
    click $next_preset_x 30 # ">"
    crop $preset_name_box "$HOME/name-$((i + 1)).png"
    differs "$HOME/name-$i.png" "$HOME/name-$((i + 1)).png" || fail "\">\" did not load another preset (step $i)"
    meter_moves || fail "preset $((i + 1)) of ${#names[@]} did not sound on Play"
    echo "preset $((i + 1)) of ${#names[@]} sounds"
done

step "4b. Options > \"Save current state...\" writes the kick, \"Load a saved state...\" brings it back"
# options_item N: the Nth item of the standalone window's Options menu, chosen with the keyboard
# (the menu opens with its first item highlighted).
options_item() {
    xdotool mousemove --window "$window" 38 14 click 1
    sleep 0.8
    xdotool key --delay 150 $(printf 'Down %.0s' $(seq 2 "$1")) Return
    sleep 0.8
}
saved="$HOME/name-${#names[@]}.png"
options_item 2 # "Save current state..."
dialog "Save current state" "$HOME/my-kick.state"
[ -s "$HOME/my-kick.state" ] || fail "\"Save current state...\" wrote no kick"
grep -aq "$(basename "${names[-1]}")" "$HOME/my-kick.state" || fail "the saved state does not name the preset it holds"
click $next_preset_x 30 # ">": another preset
crop $preset_name_box "$HOME/name-other.png"
differs "$saved" "$HOME/name-other.png" || fail "\">\" did not load another preset"
options_item 3 # "Load a saved state..."
dialog "Load a saved state" "$HOME/my-kick.state"
sleep 1
crop $preset_name_box "$HOME/name-loaded.png"
differs "$saved" "$HOME/name-loaded.png" && fail "\"Load a saved state...\" did not bring back the saved kick"
meter_moves || fail "the kick loaded from the saved state did not sound on Play"
SESSION

echo "== 5. started again without JACK"
kill "$jack_pid"
wait "$jack_pid" 2> /dev/null || true
jack_pid=

x11_session 1920x1080 120 <<'SESSION'
launch_app
window_geometry
sleep 2
crop $no_audio_notice_box "$HOME/notice.png"
has_colour "$HOME/notice.png" "$failure_colour" || fail "without an audio device the top bar says nothing"
grab first-run-5-no-audio-device.png
click $audio_settings_x 41 # "Audio settings..."
window_named "Audio/MIDI Settings" > /dev/null || fail "\"Audio settings...\" opened no audio settings"
SESSION

echo "Screenshots: $folder/first-run-*.png"
