#!/usr/bin/env bash
# The VST3 plug-in in Ardour 7's headless tools, through Ardour's own VST3 presets:
#   1. Ardour's scanner indexes the VST3 bundle; two starter presets' kicks are written as
#      .vstpreset files where Ardour looks for the plug-in's presets (~/.vst3/presets).
#   2. ardour7-lua creates a session with a MIDI track whose instrument is the VST3 Thudcraft,
#      loads the first kick, saves the plug-in's state as a new preset with Ardour's "Save
#      preset", loads the other kick, then the saved preset again: every load must return within
#      2 s (a plug-in that calls back into Ardour from inside the state call hangs it for good,
#      which the timeout catches). The preset Ardour wrote must hold the first kick; the session,
#      saved after the last load, reopened in a fresh process and rendered, must play it as
#      thudcraft-render does.
#   3. Sixteen instances: a session of sixteen MIDI tracks, each with Thudcraft loading the saved
#      preset, is saved, reopened in a fresh process and every track rendered; each must play the
#      kick. The time and the most memory Ardour held are printed.
# Ardour runs on its dummy audio backend, which ardour7-lua picks by itself: no JACK, no display.
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ardour_timeout=120
ardour_shown='^(made|loading|loaded|saved|placed|reopened|rendered [0-9]+ tracks|FAIL)'
source scripts/ardour/session-helpers.sh

scripts/install-deps.sh ardour python3
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_VST3 thudcraft-render -j 2

vst3_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/VST3"
render="$PWD/build/app/cli/thudcraft-render"
helpers="$PWD/scripts/ardour"

limit_db=-90 # as in ardour-session.sh: float rounding passes, any other kick or timing does not
max_load_ms=2000
starter="Techno Rumble"
other="Trap 808"
saved="Saved in Ardour"
instances=16
note=48
rate=44100
# 120 bpm: a note lands exactly on a sample every 735 samples (see ardour-session.sh). Two notes
# 4 s apart, each held 3 s; the session ends 4 s after the last.
note_length=$((6 * 22050))
spacing=$((8 * 22050))
starts=(22785 $((22785 + spacing)))
session_end=$((starts[1] + spacing))

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home_with_starter_kit "$work" "$render"
preset_file() { find "$work/library/Presets" -name "$1.tcpreset" | head -n 1; }
[ -n "$(preset_file "$starter")" ] && [ -n "$(preset_file "$other")" ] ||
    { echo "the starter kit lacks \"$starter\" or \"$other\"" >&2; exit 1; }


failed=0

echo "== 1. Ardour's scanner indexes the VST3; the kicks \"$starter\" and \"$other\" as VST3 presets"
export VST3_PATH="$vst3_folder"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$vst3_folder/Thudcraft.vst3"
class_id="$(grep -oh 'uid="[0-9A-F]*"' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1 | cut -d'"' -f2)"
[ -n "$class_id" ] || { echo "Ardour's scanner indexed no VST3 Thudcraft" >&2; exit 1; }
presets="$HOME/.vst3/presets/Thudcraft/Thudcraft"
for kick in "$starter" "$other"; do
    python3 "$helpers/vst3_preset.py" write "$class_id" "$(preset_file "$kick")" "$presets/$kick.vstpreset"
done
echo "Thudcraft $class_id, presets in $presets"

ardour_session() { # FOLDER TRACKS SAVED_LABEL LOG
    run_ardour "$4" ardour7-lua "$helpers/vst3-preset-session.lua" "$1" kicks "$rate" Thudcraft "$2" \
        "$starter" "$other" "$3" "$max_load_ms" "$note" "$note_length" "$session_end" "${starts[@]}"
}

echo "== 2. one track: load \"$starter\", save it as \"$saved\" with Ardour, load \"$other\", then \"$saved\""
ardour_session "$work/one" 1 "$saved" "$work/one.log"
python3 "$helpers/vst3_preset.py" check "$presets/$saved.vstpreset" "$(preset_file "$starter")" || failed=1
"$render" "$(preset_file "$starter")" --note "$note" --rate "$rate" --library "$work/library" --out "$work/kick.wav"
python3 "$helpers/notes_midi.py" "$work/notes.mid" "$rate" "$note" "$note_length" "${starts[@]}"
"$render" "$(preset_file "$starter")" --midi "$work/notes.mid" --rate "$rate" --library "$work/library" \
    --out "$work/pattern.wav"
starts_list="$(IFS=,; echo "${starts[*]}")"
run_ardour "$work/one-render.log" ardour7-lua "$helpers/vst3-render-tracks.lua" "$work/one" kicks 1 "${#starts[@]}" \
    "$session_end"
mapfile -t rendered < <(sed -n 's/^rendered 1 \(\/.*\)/\1/p' "$work/one-render.log")
[ ${#rendered[@]} -gt 0 ] || { echo "Ardour rendered no file" >&2; exit 1; }
python3 "$helpers/compare_kicks.py" "$work/kick.wav" "$work/pattern.wav" "$limit_db" "$starts_list" \
    "${rendered[@]}" || failed=1

echo "== 3. $instances instances: created, saved, reopened and rendered"
start_ns=$(date +%s%N)
ardour_session "$work/many" "$instances" "$saved 2" "$work/many.log"
created_ns=$(date +%s%N)
run_ardour "$work/reopen.log" ardour7-lua "$helpers/vst3-render-tracks.lua" "$work/many" kicks "$instances" \
    "${#starts[@]}" "$session_end"
reopened_ns=$(date +%s%N)
for ((i = 1; i <= instances; ++i)); do
    mapfile -t rendered < <(sed -n "s/^rendered $i \(\/.*\)/\1/p" "$work/reopen.log")
    [ ${#rendered[@]} -gt 0 ] || { echo "Ardour rendered no file for track $i" >&2; failed=1; continue; }
    python3 "$helpers/compare_kicks.py" "$work/kick.wav" "$work/pattern.wav" "$limit_db" "$starts_list" \
        "${rendered[@]}" > "$work/compare-$i.log" || { cat "$work/compare-$i.log"; failed=1; }
done
echo "$instances instances: creating, $instances preset loads and saving $(((created_ns - start_ns) / 1000000)) ms;" \
    "reopening and rendering every track $(((reopened_ns - created_ns) / 1000000)) ms (whole processes)"

if [ $failed -ne 0 ]; then
    echo "Ardour did not get the kick through its VST3 presets" >&2
    exit 1
fi
echo "Ardour loaded the VST3 presets without waiting, and every track plays the saved kick"
