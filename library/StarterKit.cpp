#include "StarterKit.h"

#include <memory>

#include "../engine/KickParamInfo.h"
#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/FileReplacement.h"
#include "../files/FolderScan.h"
#include "../files/LibraryFolder.h"
#include "../files/SampleFileIntegrity.h"
#include "../files/SampleFiles.h"
#include "../state/GuardedXmlParser.h"
#include "../state/PresetFiles.h"
#include "../state/StateDocument.h"
#include "StarterPresets.h"
#include "StarterSamples.h"

namespace StarterKit
{
namespace
{
constexpr int renderBlockSize = KickRenderer::defaultBlockSamples;
constexpr ssize_t documentStartBytes = 256;

/** A reader for a WAV file that holds every frame its header announces; nullptr for anything
    else (a file cut short, an empty file, something that is not a WAV). */
std::unique_ptr<juce::AudioFormatReader> completeWavReader (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || !SampleFileIntegrity::holdsAnnouncedAudio (file, *reader))
        return nullptr;

    return reader;
}

/** Whether a file of the kit's name is the kit's own sample cut short: unreadable, or in the
    kit's exact format but shorter than the recipe makes. A sample of the user's own under that
    name (another format or length) is kept. */
bool isIncompleteSample (const juce::File& file, const juce::AudioBuffer<float>& expected)
{
    const auto reader = completeWavReader (file);

    if (reader == nullptr)
        return true;

    const auto inKitFormat = reader->sampleRate == StarterSamples::sampleRate
                             && (int) reader->bitsPerSample == StarterSamples::bitsPerSample
                             && (int) reader->numChannels == expected.getNumChannels();
    return inKitFormat && reader->lengthInSamples < expected.getNumSamples();
}

bool parsesAsKick (const juce::File& file)
{
    const auto root = GuardedXmlParser::parseFile (file);
    return root != nullptr && root->hasTagName (StateDocument::rootTag);
}

/** Whether a file of the kit's name is the kit's own preset cut short: empty, or the start of a
    kick document that does not parse. Any other content is the user's and is kept. */
bool isIncompletePreset (const juce::File& file)
{
    if (file.getSize() == 0)
        return true;

    juce::FileInputStream in (file);
    juce::MemoryBlock start;

    if (in.openedOk())
        in.readIntoMemoryBlock (start, documentStartBytes);

    // Decoded as a text file is, so that a broken sequence (or one cut at the end) stays readable.
    const auto text = juce::String::createStringFromData (start.getData(), (int) start.getSize());
    return text.contains (juce::String ("<") + StateDocument::rootTag) && !parsesAsKick (file);
}

void noteFailure (Report& report, const juce::File& file, const juce::File& library)
{
    report.failedFiles.add (file.getRelativePathFrom (library));
}

void writeSamples (const juce::File& library, juce::uint32 seed, Report& report, const std::function<void()>& fileDone)
{
    for (const auto& recipe : StarterSamples::recipes())
    {
        const auto file = StarterSamples::fileIn (library, recipe);
        const auto audio = StarterSamples::synthesize (recipe, seed);

        if (file.exists() && !isIncompleteSample (file, audio))
            ++report.filesSkipped;
        else if (StarterSamples::writeWav (file, audio))
            ++report.samplesWritten;
        else
            noteFailure (report, file, library);

        fileDone();
    }
}

/** A processor of its own for building a preset, so that the user's kick is never touched. */
std::unique_ptr<ThudcraftAudioProcessor> makeProcessor (const juce::File& library)
{
    auto processor = std::make_unique<ThudcraftAudioProcessor>();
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

/** A fresh processor set up as the recipe says with every layer's gain moved by offsetDb; null
    when a sample fails to load. */
std::unique_ptr<ThudcraftAudioProcessor> buildWithOffset (const StarterPresets::Recipe& recipe, const juce::File& library,
                                                          float offsetDb)
{
    auto processor = makeProcessor (library);
    if (!StarterPresets::apply (recipe, *processor, library))
        return nullptr;

    offsetLayerGains (*processor, offsetDb);
    return processor;
}

/** Sets a fresh processor up for a recipe, levelled over the full export, and renders its
    preview from it, so that the preview is the kick as the user first hears it. Null when a
    sample or a render fails. */
std::unique_ptr<ThudcraftAudioProcessor> buildLevelled (const StarterPresets::Recipe& recipe, const juce::File& library,
                                                        const juce::File& render)
{
    auto processor = buildWithOffset (recipe, library, recipe.levelDb);
    if (processor == nullptr || !KickRenderer (*processor).renderNoteToFile (render, PresetFiles::previewNote))
        return nullptr;

    return processor;
}

/** Renders an existing preset's missing or broken preview from the preset as it stands, which may
    be the user's own edit of it. */
void repairPreview (const juce::File& presetFile, const juce::File& library, Report& report)
{
    const auto preview = PresetFiles::getPreviewFile (library, presetFile);

    if (completeWavReader (preview) != nullptr)
    {
        ++report.filesSkipped;
        return;
    }

    auto processor = makeProcessor (library);
    ProcessorState::SessionPart session;
    session.libraryPath = library.getFullPathName();
    PresetFiles presets (*processor, session);

    if (presets.loadPreset (presetFile) && presets.renderPreview (presetFile))
        ++report.previewsWritten;
    else
        noteFailure (report, preview, library);
}

/** Builds one preset, levelled, with its render as the preview. */
void writePreset (const StarterPresets::Recipe& recipe, const juce::File& library, Report& report)
{
    const auto file = StarterPresets::fileIn (library, recipe);

    if (file.exists() && !isIncompletePreset (file))
    {
        ++report.filesSkipped;

        if (parsesAsKick (file))
            repairPreview (file, library, report);

        return;
    }

    const auto preview = PresetFiles::getPreviewFile (library, file);
    juce::TemporaryFile render (preview, juce::TemporaryFile::useHiddenFile);
    const auto processor = buildLevelled (recipe, library, render.getFile());
    if (processor == nullptr || !StateDocument::writePresetFile (file, processor->kick(), library))
    {
        noteFailure (report, file, library);
        return;
    }

    ++report.presetsWritten;

    juce::MemoryBlock previewBytes;

    if (render.getFile().loadFileAsData (previewBytes) && FileReplacement::replaceWithData (preview, previewBytes))
        ++report.previewsWritten;
    else
        noteFailure (report, preview, library);
}
} // namespace

juce::String Report::describe() const
{
    auto text =
        "Starter kit: " + juce::String (samplesWritten) + " samples and " + juce::String (presetsWritten) + " presets added";
    if (filesSkipped > 0)
        text << ", " << filesSkipped << " existing files kept";
    if (!failedFiles.isEmpty())
        text << ", " << failedFiles.size() << " files could not be written: " << failedFiles.joinIntoString (", ");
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

Report writeKit (const juce::File& library, juce::uint32 seed, const Progress& onProgress)
{
    Report report;
    if (!LibraryFolder::createLibraryFolders (library))
    {
        report.failedFiles.add (library.getFullPathName());
        return report;
    }

    // A preset costs its renders, several times a sample: it counts for four files.
    constexpr int presetWeight = 4;
    const auto total = (double) (StarterSamples::recipes().size() + presetWeight * StarterPresets::recipes().size());
    int done = 0;
    const auto advance = [&] (int files)
    {
        done += files;
        if (onProgress)
            onProgress (std::min (1.0, done / total));
    };

    writeSamples (library, seed, report, [&] { advance (1); });

    for (const auto& recipe : StarterPresets::recipes())
    {
        writePreset (recipe, library, report);
        advance (presetWeight);
    }

    return report;
}

Report fillIfEmpty (const juce::File& library, juce::uint32 seed)
{
    return layerFoldersHoldSamples (library) ? Report{} : writeKit (library, seed);
}
} // namespace StarterKit
