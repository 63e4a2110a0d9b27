#!/usr/bin/env bash
# The host's values of the kick's 42 host parameters, and Master Pitch automation, with the LV2
# plug-in in Ardour 7's headless tools (dummy backend, no display):
#   1. an LV2 host's values, from what the plug-in tells it (lv2_patch_values.py, a minimal
#      host on the plug-in's library): after "Techno Rumble" is restored as the plug-in's state
#      (a host's preset), and after that state is saved and restored into a fresh instance (a
#      session saved and reopened), every value a host holds must be the kick's;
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
# default. Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh ardour python3 python3-numpy
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_LV2 thudcraft-render -j 2

uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
lv2_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/LV2"
bundle="$lv2_folder/Thudcraft.lv2"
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
steps="0:${semitones[0]},$((starts[1] - 44100)):${semitones[1]},$((starts[2] - 44100)):${semitones[2]}"
session_end=$((starts[2] + spacing))

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.config/Thudcraft"
touch "$HOME/.config/Thudcraft/splash_shown.flag"
"$render" --starter-kit "$work/library" > /dev/null
printf '%s' "$work/library" > "$HOME/.config/Thudcraft/library_path.txt"
preset_file="$(find "$work/library/Presets" -name "$preset_name.tcpreset" | head -n 1)"
[ -n "$preset_file" ] || { echo "the starter kit has no preset \"$preset_name\"" >&2; exit 1; }

python3 "$helpers/thudcraft_state.py" preset-bundle "$uri" "$preset_file" "$preset_name" "$work/lv2/thudcraft-host-values.lv2"
export LV2_PATH="$lv2_folder:$work/lv2"
session="$work/session/kick"

# run_ardour LOG COMMAND...: runs an Ardour tool with its chatter in LOG, shows what our scripts
# print, and on a failure the end of the log too.
run_ardour() {
    local log="$1"
    shift
    local status=0
    timeout 120 "$@" > "$log" 2>&1 || status=$?
    grep -E '^(loaded|lane|saved|reopened|rendered|FAIL)' "$log" || true
    if [ $status -ne 0 ]; then
        tail -n 30 "$log"
        echo "$1 $(basename "$2") failed with status $status" >&2
        exit 1
    fi
}

failed=0
compare() { python3 "$helpers/host_values_compare.py" "$bundle/dsp.ttl" "$preset_file" "$@"; }

echo "== 1. an LV2 host's values after \"$preset_name\" is restored, and after a save and a reopen"
timeout 60 python3 "$helpers/lv2_patch_values.py" "$bundle" "$uri" "$preset_file" || failed=1

echo "== 2. Ardour loads \"$preset_name\" into the LV2, puts notes and a Master Pitch lane on the track, saves"
run_ardour "$work/create.log" ardour7-lua "$helpers/host-values-create.lua" "$session" kick "$rate" LV2 "$uri" \
    "$preset_name" "$note" "$note_length" "$session_end" "Master Pitch" "$steps" "${starts[@]}"
compare "$work/create.log" "Ardour's LV2 parameters" declared || failed=1
compare "$work/create.log" "Ardour 7.3 shows after the preset (not judged)" values --report-only

echo "== 3. a fresh Ardour reopens the session and renders the track with its lane"
run_ardour "$work/reopen.log" ardour7-lua "$helpers/host-values-reopen.lua" "$session" kick "$session_end"
compare "$work/reopen.log" "Ardour 7.3 shows after the reopen (not judged)" values --report-only
mapfile -t rendered < <(sed -n 's/^rendered //p' "$work/reopen.log")
[ ${#rendered[@]} -gt 0 ] || { echo "Ardour rendered no file" >&2; exit 1; }
references=()
for semis in "${semitones[@]}"; do
    sed "s/pitchSemi=\"[^\"]*\"/pitchSemi=\"$semis.0\"/" "$preset_file" > "$work/at$semis.tcpreset"
    "$render" "$work/at$semis.tcpreset" --note "$note" --rate "$rate" --library "$work/library" --out "$work/at$semis.wav" > /dev/null
    references+=("$work/at$semis.wav")
done
"$numpy_python" "$helpers/kick_pitches.py" "$(IFS=,; echo "${starts[*]}")" "$(IFS=,; echo "${semitones[*]}")" \
    "$(IFS=,; echo "${references[*]}")" "${rendered[@]}" || failed=1

if [ $failed -ne 0 ]; then
    echo "the host does not hold the kick's values, or the kicks do not follow the Master Pitch lane" >&2
    exit 1
fi
echo "an LV2 host holds the kick's 42 values after a preset and a reopen; Ardour read every declared default and range; the kicks follow the Master Pitch lane"
