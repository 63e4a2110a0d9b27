#include <algorithm>
#include <cstdio>
#include <vector>

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickExport.h"
#include "../library/StarterKit.h"
#include "../library/StarterPresets.h"
#include "../state/PresetFiles.h"
#include "KickQuality.h"

/** How the starter kit sounds: writes the kit into a fresh folder (or the folder given), timing
    it, then renders every preset at C3 and at every note of the full export, and prints each
    preset's tail pitch and length at C3 with its loudest note, beside the medians, and the
    levelDb that would put its loudest note at -1 dBFS.

        thudcraft_starter_kit_bench [LIBRARY]                                                     */
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = KickRenderer::defaultBlockSamples;
constexpr int previewNote = PresetFiles::previewNote;

struct Figures
{
    double tailHz = 0.0, lengthSeconds = 0.0, worstPeakDb = -120.0;
    int worstNote = 0;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

Figures measurePreset (const juce::File& library, const juce::File& presetFile)
{
    ThudcraftAudioProcessor processor;
    processor.setLibraryPath (library.getFullPathName());
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    PresetFiles (processor).loadPreset (presetFile);

    KickRenderer renderer (processor, blockSize);
    Figures figures;
    const auto atC3 = renderer.renderNote (previewNote);
    const auto measures = quality::measure (atC3.getReadPointer (0), atC3.getNumSamples(), rate);
    figures.tailHz = measures.tailHz;
    figures.lengthSeconds = measures.lengthSeconds;

    for (const auto note : KickExport::exportNotes (false))
    {
        const auto audio = renderer.renderNote (note);
        const auto peakDb = juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()), -120.0f);
        if (peakDb > figures.worstPeakDb)
        {
            figures.worstPeakDb = peakDb;
            figures.worstNote = note;
        }
    }
    return figures;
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
    std::printf ("%-20s %8s %9s %6s %9s %9s\n", "preset", "tail Hz", "length s", "worst", "peak dBFS", "levelDb");
    std::vector<double> lengths;
    for (const auto& recipe : StarterPresets::recipes())
    {
        const auto f = measurePreset (library, StarterPresets::fileIn (library, recipe));
        lengths.push_back (f.lengthSeconds);
        std::printf ("%-20s %8.1f %9.3f %6d %9.2f %9.1f\n", recipe.name, f.tailHz, f.lengthSeconds, f.worstNote, f.worstPeakDb,
                     recipe.levelDb + targetPeakDb - f.worstPeakDb);
    }
    std::printf ("\nMedian length %.3f s\n", median (lengths));

    if (argc <= 1)
        scratch.deleteRecursively();
    return 0;
}
