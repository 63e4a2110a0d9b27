#!/usr/bin/env bash
# Runs the standalone application under a virtual X server, playing through JACK's dummy
# driver, with a fresh home folder whose linked library holds one generated kick per layer.
#
#   scripts/screenshot.sh [FOLDER]   saves top-bar.png (the editor as it opens) and
#                                    master-row.png (after a click on "Master FX") in FOLDER
#                                    (default build/screenshots), then checks that RANDOM loads
#                                    samples and that holding "Play" moves the output meter.
#
# Exits with status 1 when the meter did not move.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
app="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/Standalone/Thudcraft"

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_Standalone

home="$(mktemp -d)"
cleanup() {
    kill "${jack_pid:-}" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# A linked library with a decaying 60 Hz kick in every layer folder; the splash already seen.
mkdir -p "$home/.config/Thudcraft" "$folder"
printf '%s' "$home/library" > "$home/.config/Thudcraft/library_path.txt"
touch "$home/.config/Thudcraft/splash_shown.flag"
for layer in Transient Punch TopKick CrunchBass Sub; do
    mkdir -p "$home/library/$layer"
    python3 - "$home/library/$layer/kick.wav" <<'PY'
import math, struct, sys, wave
rate = 44100
frames = b"".join(struct.pack("<h", int(30000 * math.exp(-6 * i / rate) * math.sin(2 * math.pi * 60 * i / rate)))
                  for i in range(rate))
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(frames)
PY
done

export HOME="$home"
jackd --no-realtime -d dummy -r 44100 -p 256 > "$home/jackd.log" 2>&1 &
jack_pid=$!
sleep 2

timeout 300 xvfb-run -a -s "-screen 0 1600x1300x24" bash -s "$app" "$folder" <<'SESSION'
set -euo pipefail
app="$1"
folder="$2"
"$app" > "$HOME/app.log" 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null || true' EXIT

window="$(xdotool search --sync --name '^Thudcraft$' | head -n 1)"
sleep 3

# The window's own title bar and border put the editor's top-left at (1, 27) inside it.
click() { xdotool mousemove --window "$window" $((1 + $1)) $((27 + $2)) click 1; sleep 0.5; }
grab() { import -window root "$1"; }
meter() { import -window "$window" -crop "30x40+$((1 + 1102))+$((27 + 10))" +repage "$1"; }

grab "$folder/top-bar.png"

click 958 30 # RANDOM
sleep 1
meter "$HOME/meter-silent.png"
xdotool mousemove --window "$window" $((1 + 266)) $((27 + 30)) mousedown 1 # hold "Play"
sleep 0.4
meter "$HOME/meter-playing.png"
xdotool mouseup 1
sleep 0.3

click 549 30 # "Master FX"
sleep 1
grab "$folder/master-row.png"

difference="$(compare -metric AE "$HOME/meter-silent.png" "$HOME/meter-playing.png" null: 2>&1 || true)"
echo "Meter pixels changed while Play was held: $difference"
[ "${difference%% *}" != "0" ]
SESSION

echo "Screenshots: $folder/top-bar.png $folder/master-row.png"
