// The libFuzzer entry points of one target, chosen by THUDCRAFT_FUZZ_TARGET at compile time.
// A problem the target reports aborts the run, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include "bodies/FuzzKick.h"
#include "bodies/FuzzTargets.h"

#ifndef THUDCRAFT_FUZZ_TARGET
#error "THUDCRAFT_FUZZ_TARGET names the target this program fuzzes"
#endif

namespace
{
const FuzzTargets::Target* target = nullptr;
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
FuzzKick* kick = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Initialised once for the whole run, as the application would, and shut down when libFuzzer
    // ends the process normally (before JUCE's leak detectors look).
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    kick = new FuzzKick();
    std::atexit (
        []
        {
            delete kick;
            delete juceInitialiser;
        });

    target = FuzzTargets::find (THUDCRAFT_FUZZ_TARGET);

    if (target == nullptr || !kick->isReady())
    {
        std::fprintf (stderr, "%s: cannot start\n", THUDCRAFT_FUZZ_TARGET);
        std::abort();
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto problem = target->run (*kick, data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s: %s\n", target->name, problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
