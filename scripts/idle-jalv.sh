#!/usr/bin/env bash
# Measures the LV2 plug-in at rest in a console jalv on JACK's dummy driver (48 kHz, 256 frames):
#   1. builds the LV2 and the command-line renderer, writes the starter kit into a temporary
#      library and an LV2 bundle of host presets holding each starter preset's state;
#   2. starts one console jalv, lets it settle, then reports over 10 s its resident memory, its
#      CPU share of one core and each thread's wakeups per second (context switches);
#   3. loads every starter preset in turn and plays five notes on each (MIDI from a JACK client),
#      then reports the same figures again.
# Usage: scripts/idle-jalv.sh [--no-build]
#   SETTLE_S and MEASURE_S set the seconds to wait before and to measure over (8 and 10);
#   THUDCRAFT_LV2_FOLDER measures another build's LV2 folder (with --no-build).
#   JACK_PORTS sets the JACK server's port limit (64).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh jalv jack-tools python3-jack-client
python=/usr/bin/python3 # Debian's, which has the JACK client module
here="$PWD/scripts/idle-jalv"
uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
lv2_folder="${THUDCRAFT_LV2_FOLDER:-$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/LV2}" # another build's, to compare
settle_s=${SETTLE_S:-8}
measure_s=${MEASURE_S:-10}
notes=(36 48 60 67 72)

if [ "${1:-}" != "--no-build" ]; then
    export CCACHE_SLOPPINESS=time_macros
    cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF > /dev/null
    nice cmake --build build/app --target Thudcraft_LV2 thudcraft-render -j 3
fi

work="$(mktemp -d)"
jack_pid="" jalv_pid="" player_pid=""
cleanup() {
    exec 3>&- 4>&- 5<&- 2> /dev/null || true
    for pid in $player_pid $jalv_pid $jack_pid; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

build/app/cli/thudcraft-render --starter-kit "$work/library" > /dev/null
mapfile -t presets < <("$python" "$here/presets.py" "$work/library" "$uri" "$work/lv2/thudcraft-idle.lv2")

# A JACK server of our own, so that other JACK users on the machine are left alone. Every client
# maps the server's shared segment, which counts in its resident memory and grows with the
# server's port limit (about 105 MB at the default, 40 MB at 64 ports): one client needs few.
export JACK_DEFAULT_SERVER="thudcraft-idle-$$"
jackd -n "$JACK_DEFAULT_SERVER" -p "${JACK_PORTS:-64}" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# The console jalv reads its commands from a FIFO that stays open; its home is a temporary one,
# so the plug-in finds no settings and links no library.
mkfifo "$work/jalv.in"
mkdir -p "$work/home"
HOME="$work/home" LV2_PATH="$lv2_folder:$work/lv2" jalv -n thudcraft-idle "$uri" < "$work/jalv.in" > "$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3> "$work/jalv.in"
for _ in $(seq 100); do jack_lsp 2> /dev/null | grep -q '^thudcraft-idle:' && break; sleep 0.1; done
midi_in="$(jack_lsp -t 2> /dev/null | paste - - | grep '^thudcraft-idle:.*midi' | grep -iv 'out' | head -1 | cut -f1)"
[ -n "$midi_in" ] || { echo "jalv shows no MIDI input port" >&2; cat "$work/jalv.log" >&2; exit 1; }

sleep "$settle_s"
"$python" "$here/threads.py" "$jalv_pid" "$measure_s" "idle, default kick"

mkfifo "$work/play.in" "$work/play.out"
"$python" "$here/play.py" "$midi_in" < "$work/play.in" > "$work/play.out" &
player_pid=$!
exec 4> "$work/play.in" 5< "$work/play.out"
play() {
    echo "$1" >&4
    read -r _ <&5
}

echo "presets" >&3 # jalv reads the presets' files when it lists them
for preset in "${presets[@]}"; do
    echo "preset $preset" >&3
    play "sleep 1.5" # the preset's samples load and the sounds are rendered ahead
    for note in "${notes[@]}"; do play "note $note"; done
done
echo "played ${#presets[@]} starter presets, ${#notes[@]} notes each"

sleep "$settle_s"
"$python" "$here/threads.py" "$jalv_pid" "$measure_s" "at rest after the presets"
