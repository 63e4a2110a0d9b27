#!/usr/bin/env bash
# A kick every 250 ms in jalv on JACK's dummy driver (48 kHz, 64 frames) while Master Pitch moves
# every 100 ms for 60 s, as a DAW's automation would move it: the first half sweeps it two
# semitones either way, the second steps it between section values. The "Techno Rumble" starter
# preset plays. Counts the xruns JACK reports to a client of its own and checks that the kick
# sounded. Exits with status 1 on any xrun, a silent kick or a failed start.
# Usage: scripts/pitch-automation-session.sh [BUILD_DIR]   (default build/app)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh jalv python3-jack-client
build="${1:-build/app}"
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF -DTHUDCRAFT_BUILD_APP=ON
cmake --build "$build" --target Thudcraft_LV2 thudcraft-render

uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
export LV2_PATH="$PWD/$build/app/Thudcraft_artefacts/RelWithDebInfo/LV2"

home="$(mktemp -d)"
server="thudcraft-pitch-$$"
jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

# A library with the starter kit, linked in the settings, and a state naming its preset.
mkdir -p "$home/.config/Thudcraft" "$home/state"
touch "$home/.config/Thudcraft/splash_shown.flag"
"$build/cli/thudcraft-render" --starter-kit "$home/library" >/dev/null
printf '%s' "$home/library" > "$home/.config/Thudcraft/library_path.txt"
preset="$(find "$home/library" -name 'Techno Rumble.tcpreset' | head -1)"
[ -n "$preset" ] || { echo "no Techno Rumble preset in the starter kit" >&2; exit 1; }
/usr/bin/python3 scripts/jalv/write_state.py "$uri" "$preset" "$home/state"

export HOME="$home" JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
jackd -n "$server" -d dummy -r 48000 -p 64 > "$home/jackd.log" 2>&1 &
jackd_pid=$!
sleep 2
/usr/bin/python3 scripts/jalv/pitch_automation.py "$uri" "$home/state"
