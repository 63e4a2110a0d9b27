#include "StarterKit.h"

#include <memory>

#include "../engine/KickParamInfo.h"
#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../state/PresetFiles.h"
#include "../state/StateDocument.h"
#include "../files/FolderScan.h"
#include "../files/LibraryFolder.h"
#include "../files/SampleFiles.h"
#include "StarterPresets.h"
#include "StarterSamples.h"

namespace StarterKit
{
namespace
{
constexpr int renderBlockSize = KickRenderer::defaultBlockSamples;
constexpr float targetPeak = 0.84f; // -1.5 dBFS
constexpr float levelToleranceDb = 0.5f;
constexpr int maxLevellingPasses = 6;
constexpr float clippedPeak = 0.999f;
constexpr float clippedStepDb = -6.0f;

float peakOf (const juce::File& wavFile)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavFile.createInputStream().release(), true));
    if (reader == nullptr)
        return 0.0f;

    juce::Range<float> ranges[2];
    reader->readMaxLevels (0, reader->lengthInSamples, ranges, juce::jmin (2, (int) reader->numChannels));
    float peak = 0.0f;
    for (const auto& range : ranges)
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
    return peak;
}

void writeSamples (const juce::File& library, juce::uint32 seed, Report& report)
{
    for (const auto& recipe : StarterSamples::recipes())
    {
        const auto file = StarterSamples::fileIn (library, recipe);

        if (file.exists())
            ++report.filesSkipped;
        else if (StarterSamples::writeWav (file, StarterSamples::synthesize (recipe, seed)))
            ++report.samplesWritten;
        else
            ++report.failures;
    }
}

/** A processor of its own for building a preset, so that the user's kick is never touched. */
std::unique_ptr<ThudcraftAudioProcessor> makeProcessor (const juce::File& library)
{
    auto processor = std::make_unique<ThudcraftAudioProcessor>();
    processor->setLibraryPath (library.getFullPathName());
    processor->setPlayConfigDetails (0, 2, StarterSamples::sampleRate, renderBlockSize);
    processor->prepareToPlay (StarterSamples::sampleRate, renderBlockSize);
    return processor;
}

/** Moves the gain of every layer that plays a sample; silent layers keep theirs. */
void offsetLayerGains (ThudcraftAudioProcessor& processor, float offsetDb)
{
    for (int i = 0; i < Layer::numLayers; ++i)
        if (auto& layer = processor.layer (i); layer.getFile().isNotEmpty())
            layer.params.gainDb = getKickParamInfo (LayerParamId::gainDb).clamp (layer.params.gainDb + offsetDb);
}

/** Sets a fresh processor up for a recipe and renders it, moving every layer's gain by the same
    amount until the render peaks near the target: the layers' effects shape the sum, so the
    level is measured, not worked out. Each pass starts from a fresh processor, so the render
    kept is the kick as the user first hears it. Null when a sample or the render fails. */
std::unique_ptr<ThudcraftAudioProcessor> buildLevelled (const StarterPresets::Recipe& recipe, const juce::File& library,
                                                        const juce::File& render)
{
    float offsetDb = 0.0f;
    for (int pass = 0;; ++pass)
    {
        auto processor = makeProcessor (library);
        if (!StarterPresets::apply (recipe, *processor, library))
            return nullptr;

        offsetLayerGains (*processor, offsetDb);
        if (!KickRenderer (*processor).renderNoteToFile (render, PresetFiles::previewNote))
            return nullptr;

        const float peak = peakOf (render);
        // A clipped render hides how loud it is: step down far enough to see.
        const float correctionDb =
            peak >= clippedPeak ? clippedStepDb : juce::Decibels::gainToDecibels (targetPeak / juce::jmax (peak, 1.0e-6f));
        if (peak <= 0.0f || std::abs (correctionDb) < levelToleranceDb || pass + 1 == maxLevellingPasses)
            return processor;

        offsetDb = std::round ((offsetDb + correctionDb) * 10.0f) / 10.0f; // gains a user can read
    }
}

/** Builds one preset, levelled, and keeps its render as the preview when there is none. */
void writePreset (const StarterPresets::Recipe& recipe, const juce::File& library, Report& report)
{
    const auto file = StarterPresets::fileIn (library, recipe);
    if (file.exists())
    {
        ++report.filesSkipped;
        return;
    }

    const auto preview = PresetFiles::getPreviewFile (library, file);
    juce::TemporaryFile render (preview);
    const auto processor =
        preview.getParentDirectory().createDirectory() ? buildLevelled (recipe, library, render.getFile()) : nullptr;
    if (processor == nullptr)
    {
        ++report.failures;
        return;
    }

    const auto knobs = MasterKnobs::from (processor->master);
    if (!file.getParentDirectory().createDirectory()
        || !StateDocument::writePresetFile (file, processor->layers, &processor->masterChain, &knobs, library))
    {
        ++report.failures;
        return;
    }
    ++report.presetsWritten;

    if (preview.exists())
        ++report.filesSkipped;
    else if (render.overwriteTargetFileWithTemporary())
        ++report.previewsWritten;
    else
        ++report.failures;
}
} // namespace

juce::String Report::describe() const
{
    auto text =
        "Starter kit: " + juce::String (samplesWritten) + " samples and " + juce::String (presetsWritten) + " presets added";
    if (filesSkipped > 0)
        text << ", " << filesSkipped << " existing files kept";
    if (failures > 0)
        text << ", " << failures << " files could not be written";
    return text + ".";
}

bool layerFoldersHoldSamples (const juce::File& library)
{
    for (int layer = 0; layer < LibraryFolder::numLayerFolders; ++layer)
    {
        const auto scan = FolderScan::findFile (LibraryFolder::getLayerFolder (library, layer), SampleFiles::isSampleFile);

        // A folder too large to search whole is no new, empty library to fill.
        if (scan.found() || scan.stoppedAtLimit)
            return true;
    }

    return false;
}

Report writeKit (const juce::File& library, juce::uint32 seed)
{
    Report report;
    if (!LibraryFolder::createLibraryFolders (library))
    {
        ++report.failures;
        return report;
    }

    writeSamples (library, seed, report);
    for (const auto& recipe : StarterPresets::recipes())
        writePreset (recipe, library, report);
    return report;
}

Report fillIfEmpty (const juce::File& library, juce::uint32 seed)
{
    return layerFoldersHoldSamples (library) ? Report{} : writeKit (library, seed);
}
} // namespace StarterKit
