#!/usr/bin/env bash
# Drives the standalone application through its browsers and dialogs with the mouse and
# keyboard under a virtual X server, playing through JACK's dummy driver, and checks the files
# and sound each step makes:
#
#   1. "Load sample..." on the Transient row opens the sample browser; a click on a sample's
#      name auditions it (the application's outputs carry sound while no layer has a sample);
#      a double-click loads it (the recent list names it, and "Play" now sounds the kick).
#   2. The preset browser saves two presets through its "Save As..." dialog (files and rendered
#      previews checked), loads one by double-click, and "<" / ">" step between them (the name
#      on the preset button changes and comes back).
#   3. Settings exports "C3 + C4..." into a folder picked in the dialog; both WAV files are
#      checked (stereo, 24-bit, 44.1 kHz, whole 512-sample blocks, not silent).
#   4. The application quits (Ctrl+C) and starts again with the kick it had: the same preset
#      name, and "Play" sounds.
#
#   scripts/browser-session.sh [FOLDER]   also saves screenshots of each panel in FOLDER
#                                         (default build/screenshots).
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

folder="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$folder"
source scripts/app-harness.sh

# A second, higher sample so that the Transient folder lists two: "click.wav" before "kick.wav".
write_kick "$home/library/Transient/click.wav" 180
mkdir -p "$home/export"

x11_session 1600x1300 400 <<'SESSION'
sleep 3
start_app

mapfile -t outputs < <(jack_lsp | grep -v '^system:' | grep ':out_' | head -n 2)
[ "${#outputs[@]}" -eq 2 ] || fail "the application has no JACK outputs"

# record FILE SECONDS COMMAND...: records the outputs while the command runs.
record() {
    local file="$1" seconds="$2"
    shift 2
    jack_rec -f "$file" -d "$seconds" -b 16 "${outputs[@]}" > /dev/null &
    local recorder=$!
    sleep 0.3
    "$@"
    wait $recorder
}

peak() {
    python3 - "$1" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as f:
    data = f.readframes(f.getnframes())
print(max((abs(v) for v in struct.unpack("<%dh" % (len(data) // 2), data)), default=0))
PY
}

step "sample browser: audition and load"
record "$HOME/silence.wav" 1 hold_play
[ "$(peak "$HOME/silence.wav")" -lt 50 ] || fail "the kick sounds before any sample is loaded"

click 230 87 # "Load sample..." on the Transient row
grab sample-browser.png
# The sample list starts at (466, 334), rows 40 high: row 1 is "kick.wav".
record "$HOME/audition.wav" 1.2 click 616 394
[ "$(peak "$HOME/audition.wav")" -gt 3000 ] || fail "clicking a sample's name did not audition it"
double_click 616 394
grep -qF "$HOME/library/Transient/kick.wav" "$HOME/library/.thudcraft_recent.txt" \
    || fail "loading from the browser did not write the recent list"
record "$HOME/loaded.wav" 1.5 hold_play
[ "$(peak "$HOME/loaded.wav")" -gt 3000 ] || fail "the loaded sample does not sound on Play"
grab after-load.png

step "preset browser: save two presets, load one, step with < and >"
click $preset_name_x 30 # the preset name
grab preset-browser.png
for name in "Kick A" "Kick B"; do
    click 676 799 # "Save As..."
    dialog "Save preset as" "$HOME/library/Presets/$name"
    sleep 1.5
    [ -s "$HOME/library/Presets/$name.tcpreset" ] || fail "\"Save As...\" did not write $name.tcpreset"
    [ -s "$HOME/library/Presets/.previews/${name}_preview.wav" ] || fail "no preview was rendered for $name"
done
grab preset-browser-saved.png
double_click 680 372 # row 0 of the preset list: "Kick A"
crop $preset_name_box "$folder/name-a.png"
click $next_preset_x 30 # ">"
crop $preset_name_box "$folder/name-next.png"
click $prev_preset_x 30 # "<"
crop $preset_name_box "$folder/name-back.png"
differs "$folder/name-a.png" "$folder/name-next.png" || fail "\">\" did not change the preset"
if differs "$folder/name-a.png" "$folder/name-back.png"; then
    fail "\"<\" did not return to the first preset"
fi

step "settings: export C3 + C4"
click $settings_x 30 # Settings
grab settings.png
click 456 731 # "C3 + C4..."
dialog "Choose destination folder for the export" "$HOME/export" ok
for attempt in $(seq 60); do
    [ -s "$HOME/export/Thudcraft_Export_C4.wav" ] && break
    sleep 0.5
done
sleep 2
grab export-finished.png
python3 - "$HOME/export" <<'PY'
import os, struct, sys

def read_wav(path):
    """The format and sample bytes of a RIFF WAVE file (plain or extensible PCM)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(path + " is not a WAV file")
    position, chunks = 12, {}
    while position + 8 <= len(data):
        name, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        chunks[name] = data[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    channels, rate = struct.unpack("<HI", chunks[b"fmt "][2:8])
    bits = struct.unpack("<H", chunks[b"fmt "][14:16])[0]
    return channels, bits, rate, chunks[b"data"]

for note in ("C3", "C4"):
    path = os.path.join(sys.argv[1], "Thudcraft_Export_%s.wav" % note)
    channels, bits, rate, samples = read_wav(path)
    frames = len(samples) // (channels * bits // 8)
    loudest = max(abs(int.from_bytes(samples[i:i + 3], "little", signed=True)) for i in range(0, len(samples), 3)) / 2 ** 23
    print("%s: %d channels, %d bits, %d Hz, %d frames, peak %.3f" % (path, channels, bits, rate, frames, loudest))
    if (channels, bits, rate) != (2, 24, 44100) or frames % 512 != 0 or loudest < 0.05:
        sys.exit("%s is not the exported kick" % path)
PY
[ "$(ls "$HOME/export" | wc -l)" -eq 2 ] || fail "the export wrote other files: $(ls "$HOME/export")"

step "restart: the application starts with the kick it had"
kill -INT "$app_pid"
for attempt in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$app_pid" 2>/dev/null && fail "the application did not quit on Ctrl+C"
grep -q "filterState" "$HOME/.Thudcraft/Thudcraft.settings" || fail "quitting saved no state"
start_app
sleep 1
mapfile -t outputs < <(jack_lsp | grep -v '^system:' | grep ':out_' | head -n 2)
crop $preset_name_box "$folder/name-restarted.png"
grab restarted.png
if differs "$folder/name-a.png" "$folder/name-restarted.png"; then
    fail "the restarted application does not show the preset it had"
fi
record "$HOME/restarted.wav" 1.5 hold_play
[ "$(peak "$HOME/restarted.wav")" -gt 3000 ] || fail "the restarted application does not play the kick it had"
SESSION

echo "Session screenshots in $folder"
