#!/usr/bin/env bash
# The first minute of a new user, scripted under a virtual X server with JACK's dummy driver:
# the application starts with no settings at all, its first-run folder chooser is answered
# with an empty folder, which fills with the starter kit and loads its first preset, and ">"
# steps through the other starter presets; each one must light the output meter while "Play" is
# held.
#
#   scripts/first-run-session.sh [FOLDER]   saves getting-started.png (a starter preset loaded)
#                                           in FOLDER (default build/screenshots).
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$folder"
first_run=yes
source scripts/app-harness.sh
mkdir -p "$home/My Kicks"

timeout 400 xvfb-run -a -s "-screen 0 1600x1300x24" bash -s "$app" "$folder" "$PWD/scripts/x11-helpers.sh" <<'SESSION'
set -euo pipefail
app="$1"
folder="$2"
source "$3"
start_app

step "first run: link an empty folder"
dialog "Choose library folder" "$HOME/My Kicks" ok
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

step "step through the starter presets with >"
mapfile -t names < <(find "$HOME/My Kicks/Presets" -maxdepth 1 -name '*.tcpreset' | sort)
# The first preset is loaded with the kit: "Play" sounds at once.
meter_moves || fail "the first starter preset did not sound on Play"
echo "preset 1 of ${#names[@]} sounds"
crop 698 16 162 28 "$HOME/name-1.png"
for i in $(seq 1 $((${#names[@]} - 1))); do
    click 882 30 # ">"
    crop 698 16 162 28 "$HOME/name-$((i + 1)).png"
    differs "$HOME/name-$i.png" "$HOME/name-$((i + 1)).png" || fail "\">\" did not load another preset (step $i)"
    meter_moves || fail "preset $((i + 1)) of ${#names[@]} did not sound on Play"
    echo "preset $((i + 1)) of ${#names[@]} sounds"
    if [ "$i" -eq 1 ]; then
        grab getting-started.png
    fi
done
SESSION

echo "Screenshot: $folder/getting-started.png"
