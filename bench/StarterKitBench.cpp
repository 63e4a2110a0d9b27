#include <algorithm>
#include <cstdio>
#include <vector>

#include <juce_events/juce_events.h>

#include "../library/StarterKit.h"
#include "../library/StarterPresets.h"
#include "PresetVoicing.h"

/** How the starter kit sounds: writes the kit into a fresh folder (or the folder given), timing
    it, then renders every preset at C3 and at every note of the full export, and prints each
    preset's tail pitch and length at C3 with its loudest note, beside the medians, and the
    levelDb that would put its loudest note at -1 dBFS.

        thudcraft_starter_kit_bench [LIBRARY]                                                     */
namespace
{
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scratch = juce::File::createTempFile ("starter-kit");
    const auto library = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : scratch;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto report = StarterKit::writeKit (library);
    std::printf ("%s\nWritten in %.1f s\n\n", report.describe().toRawUTF8(),
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);

    // A recipe's level is right when its loudest note peaks near -1 dBFS.
    constexpr double targetPeakDb = -1.0;
    std::printf ("%-20s %8s %9s %9s %6s %9s %9s\n", "preset", "tail Hz", "length s", "C3 dBFS", "worst", "peak dBFS", "levelDb");
    std::vector<double> lengths;
    for (const auto& recipe : StarterPresets::recipes())
    {
        const auto v = PresetVoicing::measure (library, StarterPresets::fileIn (library, recipe));
        lengths.push_back (v.lengthSeconds);
        std::printf ("%-20s %8.1f %9.3f %9.2f %6d %9.2f %9.1f\n", recipe.name, v.tailHz, v.lengthSeconds,
                     (double) v.previewPeakDb, v.loudestNote, (double) v.loudestPeakDb,
                     recipe.levelDb + targetPeakDb - v.loudestPeakDb);
    }
    std::printf ("\nMedian length %.3f s\n", median (lengths));

    if (argc <= 1)
        scratch.deleteRecursively();
    return 0;
}
