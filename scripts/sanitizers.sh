#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer (clang), then the
# tests where threads meet under ThreadSanitizer (gcc). Prints how long each part takes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros

# Any finding fails the run, with a stack trace.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

timed() {
    local label=$1
    shift
    local start=$SECONDS
    "$@"
    echo "== $label: $((SECONDS - start)) s"
}

# Without libFuzzer's coverage instrumentation, which makes the tests take two thirds longer
# and checks nothing: scripts/fuzz.sh builds the fuzz targets in build/fuzz, where the JUCE
# modules no fuzz target runs come from the compiler cache this build fills.
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHUDCRAFT_BUILD_APP=OFF \
    -DTHUDCRAFT_BUILD_BENCH=OFF -DTHUDCRAFT_SANITIZE_ADDRESS=ON -DTHUDCRAFT_BUILD_FUZZERS=OFF > /dev/null
timed "ASan+UBSan build" cmake --build build/asan
# Left to the plain Debug run of scripts/test.sh, which covers the same lines: the starter kit's
# inspections (StarterKitTest.InspectionsOfOneKit, the kit's tests that only read it) and its
# voicing, which renders every preset at every note of the export; the kit's writing and repair
# still run here. So are the measuring sweeps of
# the pitch engines over kicks, rates and shifts (half a minute to a minute each under ASan), whose
# lines the click test of every engine and the other SoundTouch tests run here. And two of the
# five seeds of the host stress (2 and 4, each 44.1 and 22.05 kHz, prepared for 64 and 4096
# samples): seeds 0, 1 and 3 still play here every rate and every prepared size any seed draws,
# and every channel count and kind of MIDI storm.
timed "ASan+UBSan tests" ctest --test-dir build/asan --output-on-failure --no-tests=error -j 2 \
    -E '^(StarterKitVoicing\..*|StarterKitTest\.InspectionsOfOneKit|SoundTouchPitchEngine\.(ShiftsThroughALayerAtEveryHostRate|KeepsTheLengthAndTheTailPitchOfAKick)|EveryEngine/AttackKeeping\.AShiftedKickKeepsItsAttack/.*|FiveSeeds/HostStress\..*/Seed[24]Round.*)$'

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHUDCRAFT_BUILD_APP=OFF -DTHUDCRAFT_BUILD_BENCH=OFF \
    -DTHUDCRAFT_SANITIZE_THREAD=ON > /dev/null
timed "TSan build" cmake --build build/tsan --target thudcraft_concurrency_tests

# tsan_tests: the concurrency tests as two processes side by side, one per core, split so that
# they take about as long (the first holds two of the longest AheadRender cases and the
# concurrency test, the second every other test, new ones too); each one's output follows.
tsan_tests() {
    local firstHalf="AheadRender.AChangeThatShapesTheSoundIsHeardAtTheNextNote:AheadRender.APitchChangeWhileANoteSoundsIsFollowedAtOnceWithoutAClick:Concurrency.*"
    local logs status=0
    logs=$(mktemp -d)
    build/tsan/tests/thudcraft_concurrency_tests --gtest_filter="$firstHalf" > "$logs/first.log" 2>&1 &
    local first=$!
    build/tsan/tests/thudcraft_concurrency_tests --gtest_filter="-$firstHalf" > "$logs/second.log" 2>&1 || status=$?
    wait $first || status=$?
    cat "$logs/first.log" "$logs/second.log"
    rm -rf "$logs"
    return $status
}
timed "TSan tests" tsan_tests
