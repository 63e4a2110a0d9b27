#!/usr/bin/env bash
# Builds the pitch-engine quality benchmark with the application's optimisation, runs it at 44.1
# and 96 kHz on the generated kicks and the audio files of the folders given, and prints the
# README's block on the pitch engines on kicks (from its paragraph "The pitch engines on kicks:"
# to the last click table) in one go, with the machine and the date. Without
# folders it fetches the drum samples of Debian's lmms-common (never committed) into build/kicks
# and uses their kicks. The rubberband, soundstretch and sox tools are installed so that they are
# measured beside ours. Each run's progress goes to build/pitch-quality-RATE.log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh rubberband-cli soundstretch sox
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHUDCRAFT_BUILD_TESTS=OFF -DTHUDCRAFT_BUILD_BENCH=ON >&2
cmake --build build/app --target thudcraft_pitch_quality_bench >&2

folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
    kicks="$PWD/build/kicks"
    if [ ! -d "$kicks" ]; then
        work="$(mktemp -d)"
        (cd "$work" && apt-get download lmms-common && dpkg -x lmms-common_*.deb extracted) >&2
        mkdir -p "$kicks"
        find "$work/extracted" -path '*/samples/drums/*' \( -name 'bassdrum*' -o -name 'kick*' \) \
            -exec cp {} "$kicks" \;
        rm -rf "$work"
    fi
    folders=("$kicks")
    sources="the $(find "$kicks" -type f | wc -l) kick and bass-drum samples of Debian's \`lmms-common\`
(\`apt-get download lmms-common\`, \`dpkg -x\`, the files under \`samples/drums\` named \`bassdrum*\` or
\`kick*\`; not in this repository)"
else
    sources="the audio files of ${folders[*]}"
fi

tables=()
for rate in 44100 96000; do
    echo "measuring at $rate Hz (progress in build/pitch-quality-$rate.log)" >&2
    tables+=("$(build/app/bench/thudcraft_pitch_quality_bench --rate "$rate" "${folders[@]}" 2>"build/pitch-quality-$rate.log")")
done

commit="$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes')"
cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

cat <<END
The pitch engines on kicks:

\`\`\`sh
scripts/pitch-quality.sh [FOLDER...]   # builds thudcraft_pitch_quality_bench (RelWithDebInfo) and prints this block
\`\`\`

Each engine shifts each kick through one layer of the processor, the layer's envelope attack at
its shortest (0.1 ms) and key tracking off so that only the engine shapes the attack, and the
shifted sound is measured against the same layer playing the kick unshifted. The kicks are the
three generated ones (\`bench/KickQuality.h\`: electronic, acoustic-like with a strong click,
808-like) and $sources, the recorded ones resampled to the render rate (JUCE's Lagrange
interpolator), each placed after 50 ms of silence.
Beside ours, the same files through the Rubber Band command-line tool (R2 real-time and R3),
SoundTouch's \`soundstretch\` and sox's plain resampling (pitch exact, length not kept, so its
onset and length columns only show what resampling does); a tool is measured against the file
itself. Each figure is the median over the kicks unless said otherwise.

The attack measures (\`bench/AttackQuality.h\`) read the **envelope**: the magnitude of the
analytic signal (the Hilbert transform, through one FFT of the whole sound) smoothed by a
centred 1 ms moving average.

- **onset**: the first sample where the envelope reaches a tenth (-20 dB) of its peak. The
  envelope of a bass note out of silence rises a millisecond or more ahead of the note's first
  sample, further the lower the note, so an onset kept exactly reads a few ms early an octave
  down; smear and pre-echo, taken on the samples, tell a sound that really starts early.
- **rise ms**: from the envelope's first sample at 10 % of its peak to its first at 90 %.
- **onset to peak ms**: from the onset to the envelope's peak.
- **resampled rise / onset to peak**: the same of the source resampled by the shift's ratio with
  JUCE's windowed-sinc interpolator (pitch exact, length divided by the ratio): the attack plain
  resampling gives, for comparison.
- **first 3 ms dB**: the energy of the 3 ms from the first sample at or after the onset that
  reaches a tenth of the envelope's peak, shifted against original.
- **envelope correlation**: the correlation of the shifted and original envelopes from 1 ms
  before to 30 ms after the original's onset: 1 for the same shape in the same place, less for a
  late, early or softened attack.
- **onset ms**: the shifted onset minus the original's; **worst onset ms**: the one of the
  largest size over the kicks, with its sign; **later than 3 ms**: how many kicks start more
  than 3 ms late.
- **tail error cents**: the size of the error, in cents, of the strongest spectral peak 150-400 ms
  after the onset on the samples (their first at -20 dB of their peak), looked for within a
  semitone of where the shift puts the original's.
- **tail wander cents**: the largest pitch difference between successive 100 ms windows from
  150 ms after that onset while a window's RMS stays within 40 dB of the peak, each window's
  pitch its strongest spectral peak within 11 semitones of where the shift puts the original's
  tail; the median over the kicks with two such windows or more, and **wander over 50 cents**:
  how many of those kicks pass 50 cents, of how many. An octave down is where it matters (a
  35 Hz tail read as 36.6, 42.4, 56.6, 32.4, 29.4 Hz wanders by 966 cents). The line under each
  kick table gives the same of the kicks played unshifted: a recorded kick's tail glides and
  holds close partials of its own, so read the column against that line.
- **length kept**: the shifted length (onset to the last sample at -60 dB) over the original's.
- **smear ms**: from the first sample at -50 dB of the peak to the first at -20 dB.
- **pre-echo dB**: the RMS of the 30 ms before that -20 dB sample against the 30 ms after it.

The click tables: a single sample of 0.5, 4.5 ms into 0.2 s of silence, through one layer of
each engine (set as above) at each whole shift of an octave either way. **ms**: where the
loudest output sample lies, minus 4.5 ms; **dB**: that sample against what band-limited
resampling leaves of the click at the shift (\`quality::resampledImpulsePeak\`: an ideal
low-pass at the lower of the two Nyquist frequencies, sampled on the output's grid, its mean
peak over where the grid falls), so a click copied exactly reads +1.2 dB at 0.

One run at $commit on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($cpu):
END

for table in "${tables[@]}"; do
    echo "$table"
done
