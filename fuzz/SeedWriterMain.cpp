// Writes the seed corpus of every fuzz target: thudcraft_fuzz_seeds <corpus folder>.

#include <cstdio>

#include <juce_events/juce_events.h>

#include "bodies/FuzzSeeds.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    // Lives until main returns, so JUCE stays initialised while the seeds are written.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute one replaces it.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (!FuzzSeeds::writeAll (root))
    {
        std::fprintf (stderr, "cannot write the seeds into %s\n", root.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
