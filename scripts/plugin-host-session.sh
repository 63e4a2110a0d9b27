#!/usr/bin/env bash
# Checks the VST3 and LV2 plug-ins as hosts see them:
#   1. Debian's lilv tools list the LV2 bundle with its two audio outputs and MIDI ports;
#      lv2_validate finds no error in its Turtle files, no preset is unnamed, and the author's
#      homepage and email (when given) are web and mailto: addresses, not file paths.
#   2. thudcraft_host_tests loads both binaries through JUCE's hosting classes under a virtual
#      X server: bus layout, latency, tail, empty state, thousands of blocks, the editor.
#   3. A hosted editor per format, with a starter-kit library in the settings folder: xdotool
#      clicks its ">" and the next note must sound; then it clicks Loop on Hold, and a held note
#      must retrigger on the beats of the host's transport at 120 bpm.
# Exits with status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF
cmake --build build/app --target thudcraft_host_tests thudcraft-render

uri="$(grep -o 'THUDCRAFT_LV2_URI "[^"]*"' CMakeLists.txt | cut -d'"' -f2)"
lv2_folder="$PWD/build/app/app/Thudcraft_artefacts/RelWithDebInfo/LV2"
host_tests="$PWD/build/app/tests/host/thudcraft_host_tests"

echo "== lilv sees the LV2 bundle"
LV2_PATH="$lv2_folder" lv2ls | grep -qxF "$uri" || { echo "lv2ls does not list $uri" >&2; exit 1; }
LV2_PATH="$lv2_folder" lv2info "$uri" | python3 -c '
import re, sys
ports = re.split(r"\n\tPort \d+:", sys.stdin.read())[1:]
def count(*kinds):
    return sum(all(kind in port for kind in kinds) for port in ports)
found = (count("#AudioPort", "#InputPort"), count("#AudioPort", "#OutputPort"),
         count("#AtomPort", "#InputPort"), count("#AtomPort", "#OutputPort"))
print("audio in %d, audio out %d, atom (MIDI) in %d, atom out %d" % found)
sys.exit(0 if found == (0, 2, 1, 1) else "the LV2 ports are not a synth'"'"'s")
'
echo "$uri: two audio outputs, MIDI in and out"

echo "== lv2_validate finds no error in the LV2 bundle"
bundle="$lv2_folder/Thudcraft.lv2"
# lv2_validate checks the files against the LV2 vocabularies Debian's lv2-dev installs; it
# says "Skipping file ..." about one of LV2's own files, which is not ours.
validation="$(lv2_validate "$bundle"/*.ttl 2>&1)" && validated=0 || validated=$?
grep -v '^Skipping file ' <<<"$validation" || true
if [ "$validated" -ne 0 ] || grep -q '^error:' <<<"$validation" || ! grep -q '^Found 0 errors' <<<"$validation"; then
    echo "lv2_validate reports errors in $bundle" >&2
    exit 1
fi

echo "== no unnamed preset, no file path as the author's homepage or email"
# Each Turtle file as N-Triples, with relative IRIs resolved as a host resolves them (against
# the file's own path): "<>" as a homepage shows up as the file itself.
for ttl in "$bundle"/*.ttl; do
    sordi -i turtle -o ntriples "$ttl"
done | python3 -c '
import re, sys
RDF_TYPE = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"
LABEL = "<http://www.w3.org/2000/01/rdf-schema#label>"
PRESET = "<http://lv2plug.in/ns/ext/presets#Preset>"
HOMEPAGE = "<http://xmlns.com/foaf/0.1/homepage>"
MBOX = "<http://xmlns.com/foaf/0.1/mbox>"
triples = [m.groups() for m in (re.match(r"(\S+) (<[^>]*>) (.*) \.$", line.strip()) for line in sys.stdin) if m]
presets = {s for s, p, o in triples if p == RDF_TYPE and o == PRESET}
labels = {}
for s, p, o in triples:
    if p == LABEL and s in presets and re.match(r"\"(.*[^\s].*)\"", o):
        labels[s] = o
problems = ["preset %s has no name" % s for s in sorted(presets) if s not in labels]
for s, p, o in triples:
    if p == HOMEPAGE and not re.match(r"<https?://", o):
        problems.append("the homepage %s is not a web address" % o)
    if p == MBOX and not o.startswith("<mailto:"):
        problems.append("the email %s is not a mailto: address" % o)
if problems:
    sys.exit("\n".join(problems))
print("%d preset(s), all named; %d homepage(s) and %d email(s), none a file path" % (
    len(presets), sum(p == HOMEPAGE for s, p, o in triples), sum(p == MBOX for s, p, o in triples)))
'

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Thudcraft"
touch "$home/.config/Thudcraft/splash_shown.flag"

echo "== the plug-ins in JUCE's host"
HOME="$home" xvfb-run -a -s "-screen 0 1600x1300x24" "$host_tests" --gtest_brief=1

echo "== a preset chosen in each hosted editor plays"
build/app/cli/thudcraft-render --starter-kit "$home/library"
printf '%s' "$home/library" > "$home/.config/Thudcraft/library_path.txt"
# Where the top bar's ">" and Loop on Hold lie, as the application sessions know it.
source scripts/x11-helpers.sh
HOME="$home" THUDCRAFT_HOST_SESSION=1 timeout 300 xvfb-run -a -s "-screen 0 1600x1300x24" bash -s "$host_tests" "$next_preset_x" "$loop_x" <<'SESSION'
set -euo pipefail
"$1" --gtest_filter='*APresetChosen*' > "$HOME/host.log" 2>&1 &
host=$!
# wait_for LINE: waits until the host prints the line; fails with its output when it never does.
wait_for() {
    for attempt in $(seq 120); do
        grep -q "$1" "$HOME/host.log" && return 0
        kill -0 $host 2>/dev/null || break
        sleep 0.5
    done
    cat "$HOME/host.log"
    echo "the host never said \"$1\"" >&2
    exit 1
}
# The editor sits at the screen's top-left corner, at 100 %: ">" beside the preset name and
# Loop on Hold are 30 down.
for format in VST3 LV2; do
    wait_for "READY $format"
    xdotool mousemove "$2" 30 sleep 0.3 click 1
    wait_for "LOOP $format"
    xdotool mousemove "$3" 30 sleep 0.3 click 1
done
status=0
wait $host || status=$?
cat "$HOME/host.log"
exit $status
SESSION
