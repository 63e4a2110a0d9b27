# Shared by the scripts that drive the standalone application: builds it, makes a fresh home
# folder whose linked library holds one generated kick per layer (the splash already seen),
# and starts JACK's dummy driver. Source it from the repository root; it sets $app and $home,
# exports HOME and stops JACK and removes the home folder on exit. With first_run=yes set
# before sourcing, the home folder stays empty: no settings, no library, as on a new machine.

app="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/Standalone/Thudcraft"

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target Thudcraft_Standalone

home="$(mktemp -d)"
# JACK is stopped and waited for, so that the next script can start its own server at once.
cleanup() {
    if [ -n "${jack_pid:-}" ]; then
        kill "$jack_pid" 2>/dev/null || true
        wait "$jack_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT

# write_kick FILE FREQUENCY: one second of a decaying sine, 16-bit mono at 44.1 kHz.
write_kick() {
    python3 - "$1" "$2" <<'PY'
import math, struct, sys, wave
rate, frequency = 44100, float(sys.argv[2])
frames = b"".join(struct.pack("<h", int(30000 * math.exp(-6 * i / rate) * math.sin(2 * math.pi * frequency * i / rate)))
                  for i in range(rate))
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(frames)
PY
}

if [ "${first_run:-no}" != yes ]; then
    # The folders linking a library creates.
    mkdir -p "$home/.config/Thudcraft" "$home/library/Presets"
    printf '%s' "$home/library" > "$home/.config/Thudcraft/library_path.txt"
    touch "$home/.config/Thudcraft/splash_shown.flag"
    for layer in Transient Punch TopKick CrunchBass Sub; do
        mkdir -p "$home/library/$layer"
        write_kick "$home/library/$layer/kick.wav" 60
    done
fi

export HOME="$home"
# A server left over by an earlier run would take the default name; wait until it has gone.
jack_wait --quit --timeout 10 > /dev/null 2>&1 || true
jackd --no-realtime -d dummy -r 44100 -p 256 > "$home/jackd.log" 2>&1 &
jack_pid=$!
if ! jack_wait --wait --timeout 10 > /dev/null 2>&1; then
    cat "$home/jackd.log" >&2
    echo "JACK's dummy server did not start" >&2
    exit 1
fi

# x11_session SCREEN SECONDS: runs the session script read from standard input in a virtual X
# server of SCREEN (WIDTHxHEIGHT) pixels for at most SECONDS, with $app and $folder set and the
# X11 helpers loaded; exported variables reach it too.
x11_session() {
    { printf 'set -euo pipefail\napp=%q\nfolder=%q\nsource %q\n' "$app" "$folder" "$PWD/scripts/x11-helpers.sh"; cat; } |
        timeout "$2" xvfb-run -a -s "-screen 0 $1x24" bash -s
}
