#!/usr/bin/env bash
# Fuzzes the preset reader, the sample loader, the settings and library list readers and the
# command-line renderer's arguments and preset with
# libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer, each for a bounded time on a
# copy of its seed corpus, then replays every saved regression case. Exits non-zero on any crash.
#
#   THUDCRAFT_FUZZ_SECONDS   time per target (default 60)
#   THUDCRAFT_FUZZ_TIMEOUT   seconds one input may take before it counts as a hang (default 20)
#
# Inputs that crash are kept in build/fuzz/fuzz-artifacts/ to be added to fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${THUDCRAFT_FUZZ_SECONDS:-60}
timeout=${THUDCRAFT_FUZZ_TIMEOUT:-20}
targets=(preset_reader sample_loader library_files render_command)
build=build/fuzz
artifacts=$build/fuzz-artifacts

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros

# The sanitizer build of scripts/sanitizers.sh with libFuzzer's coverage instrumentation, and no
# tests; only the fuzz programs are built here.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHUDCRAFT_BUILD_APP=OFF \
    -DTHUDCRAFT_BUILD_TESTS=OFF -DTHUDCRAFT_BUILD_BENCH=OFF -DTHUDCRAFT_SANITIZE_ADDRESS=ON -DTHUDCRAFT_BUILD_FUZZERS=ON > /dev/null
cmake --build "$build" --target "${targets[@]/#/thudcraft_fuzz_}"

# Undefined behaviour aborts like a memory error, so libFuzzer keeps the input; fuzz/ubsan.supp
# lists the findings inside JUCE itself that are stepped over.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp}"

# Every input writes and removes small files: in memory when the machine has a RAM disk.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$artifacts"
mkdir -p "$artifacts" "$work/tmp"
# The targets' scratch folders go here, so that a run ended by a crash leaves nothing behind.
export TMPDIR=$work/tmp
failed=0

# fuzz_target TARGET: fuzzes one target for its bounded time and writes its summary line to
# $work/TARGET.result, with the end of its log when it failed.
fuzz_target() {
    local target=$1
    local program=$build/fuzz/thudcraft_fuzz_$target corpus=$work/$target log=$work/$target.log
    mkdir -p "$corpus"
    cp fuzz/corpus/"$target"/* "$corpus"/

    local options=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="$artifacts/$target-")
    [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")

    local start=$SECONDS result=ok
    "$program" "${options[@]}" "$corpus" > "$log" 2>&1 || result=FAILED

    local executed
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    {
        [ "$result" = ok ] || tail -n 60 "$log"
        echo "== fuzz $target: $result, ${executed:-?} inputs in $((SECONDS - start)) s, corpus $(ls "$corpus" | wc -l) files"
    } > "$work/$target.result"
}

# Each libFuzzer run keeps one core busy: as many run side by side as there are cores, each for
# its full time on a core of its own.
parallel=$(nproc)
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    fuzz_target "$target" &
done
wait

for target in "${targets[@]}"; do
    cat "$work/$target.result" 2> /dev/null || echo "== fuzz $target: FAILED before fuzzing"
    grep -qs "^== fuzz $target: ok," "$work/$target.result" || failed=1
done

for target in "${targets[@]}"; do
    cases=()
    for file in fuzz/regressions/"$target"/*; do
        [ -f "$file" ] && cases+=("$file")
    done
    [ ${#cases[@]} -eq 0 ] && continue

    if "$build/fuzz/thudcraft_fuzz_$target" -timeout="$timeout" -rss_limit_mb=2048 "${cases[@]}" > "$work/replay.log" 2>&1; then
        echo "== replay $target: ${#cases[@]} regression cases pass"
    else
        tail -n 60 "$work/replay.log"
        echo "== replay $target: FAILED"
        failed=1
    fi
done

exit $failed
