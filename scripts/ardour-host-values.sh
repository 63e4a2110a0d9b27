#!/usr/bin/env bash
# The host's values of the kick's 42 host parameters, and Master Pitch automation, with the LV2
# and the VST3 plug-in in Ardour 7's headless tools (dummy backend, no display). The LV2:
#   1. an LV2 host's values, from what the plug-in tells it (lv2_patch_values.py, a minimal
#      host on the plug-in's library): after "Techno Rumble" is restored as the plug-in's state
#      (a host's preset), and after that state is saved and restored into a fresh instance (a
#      session saved and reopened), and after a MIDI controller moved Master Pitch, every value
#      a host holds must be the kick's;
#   2. ardour7-lua makes a session whose MIDI track plays the LV2 Thudcraft, loads "Techno
#      Rumble" as an LV2 preset, reads the 42 parameters Ardour shows (label, value, default,
#      range), puts three notes on the track and a lane of steps on Master Pitch (0, +5, -7
#      semitones, each 1 s before its note) and saves; the defaults and ranges Ardour read must
#      be the declared ones;
#   3. a fresh ardour7-lua reopens the session, reads the parameters again and renders the track
#      through its instrument with the lane; each kick's tail must be the plug-in's own offline
#      render of the preset at the lane's master pitch, and stand to the first at 2^(n/12).
# The values Ardour shows for an LV2 parameter are printed but not judged: Ardour 7.3 changes an
# LV2 parameter's control only when it writes the parameter itself, never from the plug-in's
# patch:Set (which it keeps apart, for the plug-in's own editor), and starts it at 0, not at its
# default. The VST3 (Ardour's scanner indexes it first):
#   4. ardour7-lua makes the same session with the VST3 Thudcraft (no preset) and the same lane,
#      on the VST3's 0 to 1 scale; the defaults Ardour read must be the declared ones;
#   5. "Techno Rumble" is put into the saved session as the plug-in's state (vst3_state.py); a
#      fresh ardour7-lua reopens it (a state restore) and saves it again: the 42 values Ardour
#      shows must be the kick's;
#   6. another fresh ardour7-lua reopens that session: the values again, then the render with the
#      lane, checked as in 3.
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ardour_timeout=120
ardour_shown='^(loaded|lane|saved|reopened|rendered|FAIL)'
source scripts/ardour/session-helpers.sh

scripts/install-deps.sh ardour python3 python3-numpy
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_LV2 Thudcraft_VST3 thudcraft-render -j 2

uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
lv2_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/LV2"
bundle="$lv2_folder/Thudcraft.lv2"
vst3_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/VST3"
render="$PWD/build/app/cli/thudcraft-render"
helpers="$PWD/scripts/ardour"
numpy_python=/usr/bin/python3 # Debian's, which python3-numpy serves, whatever python3 is first

preset_name="Techno Rumble"
rate=44100
# Note 60 plays the kick at its root, its tail near 45 Hz (note 48 puts it under 25 Hz, too low
# to measure cleanly). A new session runs at 120 bpm: a note lands exactly on a sample every
# 735 samples. Notes are 3 s long and 4 s apart; each step of the lane lies 1 s before its note.
note=60
note_length=$((6 * 22050))
spacing=$((8 * 22050))
starts=(22785 $((22785 + spacing)) $((22785 + 2 * spacing)))
semitones=(0 5 -7)
step_at=(0 $((starts[1] - 44100)) $((starts[2] - 44100)))
steps="" vst3_steps=""
for i in 0 1 2; do
    steps+="${steps:+,}${step_at[i]}:${semitones[i]}"
    # A VST3 parameter runs 0 to 1 over its range: Master Pitch's is -24 to +24 semitones.
    vst3_steps+="${vst3_steps:+,}${step_at[i]}:$(python3 -c "print((${semitones[i]} + 24) / 48)")"
done
session_end=$((starts[2] + spacing))

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home_with_starter_kit "$work" "$render"
preset_file="$(find "$work/library/Presets" -name "$preset_name.tcpreset" | head -n 1)"
[ -n "$preset_file" ] || { echo "the starter kit has no preset \"$preset_name\"" >&2; exit 1; }

python3 "$helpers/thudcraft_state.py" preset-bundle "$uri" "$preset_file" "$preset_name" "$work/lv2/thudcraft-host-values.lv2"
export LV2_PATH="$lv2_folder:$work/lv2"
session="$work/session/kick"


failed=0
compare() { python3 "$helpers/host_values_compare.py" "$bundle/dsp.ttl" "$preset_file" "$@"; }

echo "== 1. an LV2 host's values after \"$preset_name\" is restored, after a save and a reopen, after a MIDI controller"
timeout 60 python3 "$helpers/lv2_patch_values.py" "$bundle" "$uri" "$preset_file" || failed=1

echo "== 2. Ardour loads \"$preset_name\" into the LV2, puts notes and a Master Pitch lane on the track, saves"
run_ardour "$work/create.log" ardour7-lua "$helpers/host-values-create.lua" "$session" kick "$rate" LV2 "$uri" \
    "$preset_name" "$note" "$note_length" "$session_end" "Master Pitch" "$steps" "${starts[@]}"
compare "$work/create.log" "Ardour's LV2 parameters" declared || failed=1
compare "$work/create.log" "Ardour 7.3 shows after the preset (not judged)" values --report-only

echo "== 3. a fresh Ardour reopens the session and renders the track with its lane"
run_ardour "$work/reopen.log" ardour7-lua "$helpers/host-values-reopen.lua" "$session" kick "$session_end" -
compare "$work/reopen.log" "Ardour 7.3 shows after the reopen (not judged)" values --report-only
references=()
for semis in "${semitones[@]}"; do
    sed "s/pitchSemi=\"[^\"]*\"/pitchSemi=\"$semis.0\"/" "$preset_file" > "$work/at$semis.tcpreset"
    "$render" "$work/at$semis.tcpreset" --note "$note" --rate "$rate" --library "$work/library" --out "$work/at$semis.wav" > /dev/null
    references+=("$work/at$semis.wav")
done
# check_pitches LOG: the kicks of the render an Ardour tool printed against the plug-in alone.
check_pitches() {
    local rendered
    mapfile -t rendered < <(sed -n 's/^rendered //p' "$1")
    [ ${#rendered[@]} -gt 0 ] || { echo "Ardour rendered no file" >&2; exit 1; }
    "$numpy_python" "$helpers/kick_pitches.py" "$(IFS=,; echo "${starts[*]}")" "$(IFS=,; echo "${semitones[*]}")" \
        "$(IFS=,; echo "${references[*]}")" "${rendered[@]}" || failed=1
}
check_pitches "$work/reopen.log"

echo "== 4. Ardour's scanner indexes the VST3; Ardour makes the session with it and the lane, saves"
export VST3_PATH="$vst3_folder"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$vst3_folder/Thudcraft.vst3"
class_id="$(grep -oh 'uid="[0-9A-F]*"' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1 | cut -d'"' -f2)"
[ -n "$class_id" ] || { echo "Ardour's scanner indexed no VST3 Thudcraft" >&2; exit 1; }
vst3_session="$work/vst3-session/kick"
LD_LIBRARY_PATH=/usr/lib/ardour7 run_ardour "$work/vst3-create.log" ardour7-lua "$helpers/host-values-create.lua" \
    "$vst3_session" kick "$rate" VST3 Thudcraft - "$note" "$note_length" "$session_end" "Master Pitch" "$vst3_steps" \
    "${starts[@]}"
compare "$work/vst3-create.log" "Ardour's VST3 parameters" declared --normalised || failed=1

echo "== 5. \"$preset_name\" as the VST3's saved state; a fresh Ardour reopens the session and saves it"
python3 "$helpers/vst3_state.py" session "$vst3_session/kick.ardour" "$class_id" "$preset_file"
LD_LIBRARY_PATH=/usr/lib/ardour7 run_ardour "$work/vst3-restore.log" ardour7-lua "$helpers/host-values-reopen.lua" \
    "$vst3_session" kick "$session_end" save
compare "$work/vst3-restore.log" "Ardour's VST3 values after the state is restored" values --normalised || failed=1

echo "== 6. another fresh Ardour reopens the VST3 session and renders the track with its lane"
LD_LIBRARY_PATH=/usr/lib/ardour7 run_ardour "$work/vst3-reopen.log" ardour7-lua "$helpers/host-values-reopen.lua" \
    "$vst3_session" kick "$session_end" -
compare "$work/vst3-reopen.log" "Ardour's VST3 values after a save and a reopen" values --normalised || failed=1
check_pitches "$work/vst3-reopen.log"

if [ $failed -ne 0 ]; then
    echo "the host does not hold the kick's values, or the kicks do not follow the Master Pitch lane" >&2
    exit 1
fi
echo "an LV2 host and Ardour with the VST3 hold the kick's 42 values after a restore and a reopen; Ardour read every declared default and range; the kicks follow the Master Pitch lane in both formats"
