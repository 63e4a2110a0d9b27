#include "RandomSamples.h"

#include "../engine/KickParamInfo.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/LibraryFolder.h"
#include "../files/SampleFiles.h"
#include "../files/SettingsFiles.h"

namespace RandomSamples
{
namespace
{
/** The folder of a category entry inside the layer folder, or the empty path when the entry is
    not a plain folder name (a separator or ".." would reach outside the layer folder). */
juce::File categoryFolder (const juce::File& layerFolder, const juce::String& entry)
{
    // getChildFile takes an absolute path ("/...", "~...") as it is, not as a child.
    if (juce::File::isAbsolutePath (entry))
        return {};

    const auto folder = layerFolder.getChildFile (entry);
    // Comparing both parent and name rejects anything that resolves elsewhere: "Deep/Sub" has the
    // parent "Deep", and ".." resolves to the folder above.
    return folder.getParentDirectory() == layerFolder && folder.getFileName() == entry ? folder : juce::File();
}

juce::File entryFolder (const juce::File& layerFolder, int layer, const juce::String& entry)
{
    if (entry == SettingsFiles::basicEntry)
        return layerFolder;

    if (entry == SettingsFiles::userEntry)
    {
        const auto user = SettingsFiles::readUserLibrary (layer);
        // With no user folder set, the entry resolves to the empty path instead of failing the
        // roll.
        return user.isEmpty() ? juce::File() : juce::File (user);
    }

    return categoryFolder (layerFolder, entry);
}

/** Sets a parameter back to its default. */
void reset (RelaxedAtomic<float>& field, LayerParamId param)
{
    // The default comes from the parameter's own definition, so a default changed there also
    // applies here.
    field = paramDefault<float> (param);
}

/** Straightens every stage's curve: the shapes and biases go back to their defaults. */
void resetEnvelopeShapes (EnvelopeParams& envelope)
{
    reset (envelope.attackShape, LayerParamId::attackShape);
    reset (envelope.decayShape, LayerParamId::decayShape);
    reset (envelope.sustainShape, LayerParamId::sustainShape);
    reset (envelope.releaseShape, LayerParamId::releaseShape);
    reset (envelope.tailShape, LayerParamId::tailShape);
    reset (envelope.attackBias, LayerParamId::attackBias);
    reset (envelope.decayBias, LayerParamId::decayBias);
    reset (envelope.sustainBias, LayerParamId::sustainBias);
    reset (envelope.releaseBias, LayerParamId::releaseBias);
    reset (envelope.tailBias, LayerParamId::tailBias);
}
} // namespace

juce::Array<juce::File> collectRandomCandidates (const juce::File& library, int layer)
{
    juce::Array<juce::File> candidates;
    const auto layerFolder = LibraryFolder::getLinkedLayerFolder (library, layer);

    if (layerFolder == juce::File())
        return candidates;

    // The files of all entries share one list, so the odds go by file and not by folder. With 3
    // files in one entry and 1 in another, each file has a chance of 1 in 4; listing the second
    // entry twice raises its file to 2 in 5.
    for (const auto& entry : SettingsFiles::readRandomFolders (layer))
        candidates.addArray (SampleFiles::findSampleFiles (entryFolder (layerFolder, layer, entry)));

    return candidates;
}

LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const juce::File& library, const LayerFlags& locked,
                              juce::Random& random)
{
    LayerFlags rolled{};

    if (library == juce::File())
        return rolled;

    // The reset gains, pans, pitches and delays are host parameters: the host is told of them.
    const auto parametersBefore = processor.getHostParameters().snapshot();

    for (int i = 0; i < Layer::numLayers; ++i)
    {
        if (locked[(size_t) i])
            continue;

        const auto candidates = collectRandomCandidates (library, i);

        if (candidates.isEmpty())
            continue;

        auto& layer = processor.layer (i);

        if (layer.loadSample (candidates[random.nextInt (candidates.size())], processor.getFormatManager()))
        {
            resetLayerForRandom (layer);
            rolled[(size_t) i] = true;
        }
    }

    processor.getHostParameters().reportChangesSince (parametersBefore);
    return rolled;
}

LayerFlags rollRandomSamples (ThudcraftAudioProcessor& processor, const juce::File& library, const LayerFlags& locked)
{
    juce::Random random;
    return rollRandomSamples (processor, library, locked, random);
}

void resetLayerForRandom (Layer& layer)
{
    auto& params = layer.params;
    reset (params.gainDb, LayerParamId::gainDb);
    reset (params.pan, LayerParamId::pan);
    reset (params.pitch, LayerParamId::pitch);
    reset (params.fine, LayerParamId::fine);
    reset (params.delayMs, LayerParamId::delayMs);
    resetEnvelopeShapes (params.envelope);
    layer.chain.clear();
}
} // namespace RandomSamples
