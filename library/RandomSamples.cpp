#include "RandomSamples.h"

#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/LibraryFolder.h"
#include "../files/SampleFiles.h"
#include "../files/SettingsFiles.h"

namespace RandomSamples
{
namespace
{
constexpr float neutralShape = 0.0f;
constexpr float neutralBias = 0.5f;

/** The folder of a category entry inside the layer folder, or the empty path when the entry is
    not a plain folder name (a separator or ".." would reach outside the layer folder). */
juce::File categoryFolder (const juce::File& layerFolder, const juce::String& entry)
{
    // getChildFile takes an absolute path ("/...", "~...") as it is, not as a child.
    if (juce::File::isAbsolutePath (entry))
        return {};

    const auto folder = layerFolder.getChildFile (entry);
    return folder.getParentDirectory() == layerFolder && folder.getFileName() == entry ? folder : juce::File();
}

juce::File entryFolder (const juce::File& layerFolder, int layer, const juce::String& entry)
{
    if (entry == SettingsFiles::basicEntry)
        return layerFolder;

    if (entry == SettingsFiles::userEntry)
    {
        const auto user = SettingsFiles::readUserLibrary (layer);
        return user.isEmpty() ? juce::File() : juce::File (user);
    }

    return categoryFolder (layerFolder, entry);
}

void resetEnvelopeShapes (EnvelopeParams& envelope)
{
    for (auto* shape :
         { &envelope.attackShape, &envelope.decayShape, &envelope.sustainShape, &envelope.releaseShape, &envelope.tailShape })
        *shape = neutralShape;

    for (auto* bias :
         { &envelope.attackBias, &envelope.decayBias, &envelope.sustainBias, &envelope.releaseBias, &envelope.tailBias })
        *bias = neutralBias;
}
} // namespace

juce::Array<juce::File> collectRandomCandidates (const juce::File& library, int layer)
{
    juce::Array<juce::File> candidates;
    const auto layerFolder = LibraryFolder::getLinkedLayerFolder (library, layer);

    if (layerFolder == juce::File())
        return candidates;

    for (const auto& entry : SettingsFiles::readRandomFolders (layer))
        candidates.addArray (SampleFiles::findSampleFiles (entryFolder (layerFolder, layer, entry)));

    return candidates;
}

LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const LayerFlags& locked, juce::Random& random)
{
    LayerFlags rolled{};

    const auto library = processor.linkedLibrary();

    if (library == juce::File())
        return rolled;

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        if (locked[(size_t) i])
            continue;

        const auto candidates = collectRandomCandidates (library, i);

        if (candidates.isEmpty())
            continue;

        auto& layer = processor.layer (i);

        if (layer.loadSample (candidates[random.nextInt (candidates.size())], processor.formatManager))
        {
            resetLayerForRandom (layer);
            rolled[(size_t) i] = true;
        }
    }

    return rolled;
}

LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const LayerFlags& locked)
{
    juce::Random random;
    return rollRandomSamples (processor, locked, random);
}

void resetLayerForRandom (Layer& layer)
{
    auto& params = layer.params;
    params.gainDb = 0.0f;
    params.pan = 0.0f;
    params.pitch = 0.0f;
    params.fine = 0.0f;
    params.delayMs = 0.0f;
    resetEnvelopeShapes (params.envelope);
    layer.chain.clear();
}
} // namespace RandomSamples
