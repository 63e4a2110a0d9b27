/*
 * Keeps one prepared processor with a generated kick in its layers and rewinds it between inputs.
 * The constructor writes the kick into each layer folder, loads it from there, then stores the
 * processor's values as an XML baseline. reset() reloads only the samples an input replaced and
 * applies that baseline again, so it works from what the constructor left behind.
 */
#include "FuzzKick.h"

#include "FuzzAudio.h"
#include "files/LibraryFolder.h"
#include "state/StateDocument.h"

FuzzKick::FuzzKick() : processor (std::make_unique<ThudcraftAudioProcessor>())
{
    const auto library = getLibrary();
    ready = LibraryFolder::createLibraryFolders (library);

    session.libraryPath = library.getFullPathName();
    FuzzAudio::prepare (*processor);

    const auto audio = FuzzAudio::kick();

    // After the first failure the short-circuit skips the remaining writes and loads, and ready
    // stays false.
    for (int layer = 0; layer < Layer::numLayers; ++layer)
        ready = ready && FuzzAudio::writeWav (getKickFile (layer), audio, FuzzAudio::kickRate)
                && processor->layer (layer).loadSample (getKickFile (layer), processor->getFormatManager());

    // Everything a preset can change, as it is now; without the samples, which reset() reloads
    // only when an input replaced them.
    auto kick = processor->kick();
    MasterKnobs().applyTo (kick.master);
    baseline = StateDocument::createDocument (kick, {});

    for (auto* layer : baseline->getChildWithTagNameIterator ("Layer"))
        layer->removeAttribute ("file");
}

FuzzKick::~FuzzKick() = default;

juce::File FuzzKick::getLibrary() const
{
    return scratch.file ("Library");
}

juce::File FuzzKick::getKickFile (int layer) const
{
    return LibraryFolder::getLayerFolder (getLibrary(), layer).getChildFile (kickFileName);
}

bool FuzzKick::reset()
{
    auto reloaded = true;

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        auto& layer = processor->layer (index);
        layer.resetVoices();

        // The load stands left of && so that it is tried even when an earlier layer failed.
        if (layer.getFile() != getKickFile (index).getFullPathName())
            reloaded = layer.loadSample (getKickFile (index), processor->getFormatManager()) && reloaded;
    }

    // Values go on after the reloads, so the baseline has the last word over anything a load set.
    auto kick = processor->kick();
    StateDocument::applyDocument (*baseline, kick, processor->getFormatManager(), {});
    processor->setKick (kick);
    session.libraryPath = getLibrary().getFullPathName();
    return reloaded;
}
