#!/usr/bin/env bash
# A third-party host recalls the kick from the LV2 plug-in's state, with Ardour 7's headless tools:
#   1. ardour7-lua creates a session at 44.1 kHz with one MIDI track whose instrument is Thudcraft,
#   2. loads an LV2 preset into it whose state is a starter preset's kick (as the plug-in's state
#      block: a ThudcraftState document holding the ThudcraftPreset),
#   3. puts notes on the track and saves the session; the state Ardour saved must hold the kick,
#   4. a fresh ardour7-lua reopens the session, checks the track and saves it again,
#   5. and renders the track through its instrument (a bounce, into 32-bit float files),
#   6. thudcraft-render renders the same preset at the same note, once from rest and once as the
#      session's notes (a MIDI file written here): the session's first kick must match the one
#      note, and every kick the same kick of the notes, beginning exactly on its note's sample.
# Ardour runs on its dummy audio backend, which ardour7-lua picks by itself: no JACK, no display.
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ardour_timeout=180
ardour_shown='^(loaded|saved|reopened|rendered|FAIL)'
source scripts/ardour/session-helpers.sh

scripts/install-deps.sh ardour python3
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_LV2 thudcraft-render -j 2

uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
lv2_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/LV2"
render="$PWD/build/app/cli/thudcraft-render"
helpers="$PWD/scripts/ardour"

# Both renders run the same processor on the same float samples, so they agree to rounding: the
# 24-bit files of thudcraft-render alone leave about -126 dB (Ardour's float files add nothing).
# -90 dB leaves room for float rounding in other block sizes (Ardour's dummy backend runs
# 1024-sample cycles, thudcraft-render 512-sample blocks) and still catches any real fault: a
# different kick gives about 0 dB, this kick one sample late -28 dB, its gain off by 0.001 dB -79 dB.
limit_db=-90
preset_name="Techno Rumble" # a starter preset with effects, a master effect and key-tracked layers
note=48
rate=44100
# A new Ardour session runs at 120 bpm: a beat is 22050 samples and a tick (1/1920 of a beat) 735/64
# of a sample, so a note lands exactly on a sample every 64 ticks (735 samples). The first note
# sits 735 samples past a beat, away from any block boundary; each is held for 3 s, longer than the
# kick lasts, so that its note-off changes nothing; they lie 4 s apart, and the session ends 4 s
# after the last.
note_length=$((6 * 22050))
spacing=$((8 * 22050))
starts=(22785 $((22785 + spacing)) $((22785 + 2 * spacing)))
session_end=$((starts[2] + spacing))

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home_with_starter_kit "$work" "$render"
preset_file="$(find "$work/library/Presets" -name "$preset_name.tcpreset" | head -n 1)"
[ -n "$preset_file" ] || { echo "the starter kit has no preset \"$preset_name\"" >&2; exit 1; }

python3 "$helpers/thudcraft_state.py" preset-bundle "$uri" "$preset_file" "Round trip" "$work/lv2/thudcraft-round-trip.lv2"
export LV2_PATH="$lv2_folder:$work/lv2"
session="$work/session/kick"


failed=0

echo "== 1-3. Ardour creates the session, loads the kick as an LV2 preset, adds notes and saves"
run_ardour "$work/create.log" ardour7-lua "$helpers/create-session.lua" "$session" kick "$rate" "$uri" "Round trip" \
    "$note" "$note_length" "$session_end" "${starts[@]}"
python3 "$helpers/thudcraft_state.py" check "$uri" "$session/kick.ardour" || failed=1

echo "== 4-5. a fresh Ardour reopens the session, saves it again and renders the track"
run_ardour "$work/reopen.log" ardour7-lua "$helpers/reopen-session.lua" "$session" kick "${#starts[@]}" "$session_end"
python3 "$helpers/thudcraft_state.py" check "$uri" "$session/kick.ardour" || failed=1
mapfile -t rendered < <(sed -n 's/^rendered //p' "$work/reopen.log")
[ ${#rendered[@]} -gt 0 ] || { echo "Ardour rendered no file" >&2; exit 1; }

echo "== 6. the kicks against thudcraft-render's \"$preset_name\" at note $note: one note, then the session's notes"
"$render" "$preset_file" --note "$note" --rate "$rate" --library "$work/library" --out "$work/one.wav"
python3 "$helpers/notes_midi.py" "$work/notes.mid" "$rate" "$note" "$note_length" "${starts[@]}"
"$render" "$preset_file" --midi "$work/notes.mid" --rate "$rate" --library "$work/library" --out "$work/pattern.wav"
python3 "$helpers/compare_kicks.py" "$work/one.wav" "$work/pattern.wav" "$limit_db" "$(IFS=,; echo "${starts[*]}")" \
    "${rendered[@]}" || failed=1

if [ $failed -ne 0 ]; then
    echo "Ardour did not recall the kick from the plug-in's state" >&2
    exit 1
fi
echo "Ardour recalled the kick from the plug-in's state: every note plays it as thudcraft-render does"
