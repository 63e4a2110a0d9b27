#include "StateDocument.h"

#include "../engine/KickParamInfo.h"
#include "../files/FileReplacement.h"
#include "../files/LibraryFolder.h"
#include "FxChainXml.h"
#include "GuardedXmlParser.h"
#include "LayerStateXml.h"
#include "XmlValues.h"

#include <cstring>

namespace
{
constexpr const char* masterChainTag = "MasterFxChain";
constexpr const char* masterKnobsTag = "MasterKnobs";
constexpr const char* layerChainTag = "FxChain";

bool isLinked (const juce::File& libraryFolder)
{
    return libraryFolder != juce::File() && libraryFolder.isDirectory();
}

/** The attribute name of a master knob: the knob's own name. */
const char* knobName (MasterParamId knob)
{
    return getKickParamInfo (knob).id;
}

std::unique_ptr<juce::XmlElement> writeKnobs (const MasterKnobs& knobs)
{
    auto e = std::make_unique<juce::XmlElement> (masterKnobsTag);
    XmlValues::setNumber (*e, knobName (MasterParamId::pitchSemi), knobs.pitchSemi);
    XmlValues::setNumber (*e, knobName (MasterParamId::fineCents), knobs.fineCents);
    XmlValues::setNumber (*e, knobName (MasterParamId::pan), knobs.pan);
    XmlValues::setNumber (*e, knobName (MasterParamId::pogoAmount), knobs.pogoAmount);
    XmlValues::setNumber (*e, knobName (MasterParamId::stretchRatio), knobs.stretchRatio);
    XmlValues::setNumber (*e, knobName (MasterParamId::stretchSplitMs), knobs.stretchSplitMs);
    return e;
}

/** The knobs are read unclamped, as they were saved; only a pan far beyond any control is refused. */
MasterKnobs readKnobs (const juce::XmlElement* e)
{
    const MasterKnobs defaults;

    if (e == nullptr)
        return defaults;

    return { XmlValues::number (*e, knobName (MasterParamId::pitchSemi), defaults.pitchSemi),
             XmlValues::number (*e, knobName (MasterParamId::fineCents), defaults.fineCents),
             XmlValues::plausible (*e, knobName (MasterParamId::pan), defaults.pan, -XmlValues::maxPlausibleBalance,
                                   XmlValues::maxPlausibleBalance),
             XmlValues::number (*e, knobName (MasterParamId::pogoAmount), defaults.pogoAmount),
             XmlValues::number (*e, knobName (MasterParamId::stretchRatio), defaults.stretchRatio),
             XmlValues::number (*e, knobName (MasterParamId::stretchSplitMs), defaults.stretchSplitMs) };
}

/** Gives the layer the sample the document names, or leaves it empty: a layer saved without a
    sample is cleared, and one whose sample cannot be read keeps its stored path as missing. */
void readSample (const juce::String& stored, Layer& layer, juce::AudioFormatManager& formatManager,
                 const juce::File& libraryFolder)
{
    const auto sample = StateDocument::fromStoredSamplePath (stored, libraryFolder);

    if (sample.existsAsFile() && layer.loadSample (sample, formatManager))
        return;

    layer.clearSample();
    layer.missingSample = stored;
}

void readLayer (const juce::XmlElement& e, Layer& layer, juce::AudioFormatManager& formatManager, const juce::File& libraryFolder)
{
    // The sample comes first: loading it resets the markers and fits the envelope, and the
    // stored values then replace those. An element without the attribute says nothing about
    // the sample (every saved layer has one, empty when the layer was).
    if (e.hasAttribute ("file"))
        readSample (e.getStringAttribute ("file"), layer, formatManager, libraryFolder);
    LayerStateXml::readParams (e, layer.params);
    FxChainXml::load (layer.chain, XmlValues::firstChild (e, layerChainTag));
}
} // namespace

namespace StateDocument
{
std::unique_ptr<juce::XmlElement> createDocument (const Layers& layers, const FxChain* masterChain, const MasterKnobs* knobs,
                                                  const juce::File& libraryFolder)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        const auto& layer = *layers[(size_t) index];
        const auto file = layer.getFile();
        const auto stored = file.isNotEmpty() ? toStoredSamplePath (file, libraryFolder) : layer.missingSample;
        auto element = LayerStateXml::write (layer, index, stored);
        element->addChildElement (FxChainXml::write (layer.chain.getStaging(), layerChainTag).release());
        root->addChildElement (element.release());
    }

    if (masterChain != nullptr)
        root->addChildElement (FxChainXml::write (masterChain->getStaging(), masterChainTag).release());

    if (knobs != nullptr)
        root->addChildElement (writeKnobs (*knobs).release());

    return root;
}

bool writePresetFile (const juce::File& file, const Layers& layers, const FxChain* masterChain, const MasterKnobs* knobs,
                      const juce::File& libraryFolder)
{
    if (file == juce::File())
        return false;

    const auto text = createDocument (layers, masterChain, knobs, libraryFolder)->toString().toStdString();
    return FileReplacement::replaceWithData (file, text.data(), text.size());
}

MasterKnobs readPresetFile (const juce::File& file, Layers& layers, juce::AudioFormatManager& formatManager, FxChain* masterChain,
                            const juce::File& libraryFolder)
{
    const auto root = GuardedXmlParser::parseFile (file);

    if (root == nullptr)
        return {};

    return applyDocument (*root, layers, formatManager, masterChain, libraryFolder);
}

MasterKnobs applyDocument (const juce::XmlElement& root, Layers& layers, juce::AudioFormatManager& formatManager,
                           FxChain* masterChain, const juce::File& libraryFolder)
{
    // A layer named twice is read once, from its last element, which is the one that counts:
    // each read loads its sample.
    std::array<const juce::XmlElement*, Layer::numLayers> last{};

    for (const auto* element : XmlValues::children (root, "Layer"))
        if (const auto index = LayerStateXml::indexOf (*element); index >= 0)
            last[(size_t) index] = element;

    for (size_t index = 0; index < last.size(); ++index)
        if (last[index] != nullptr)
            readLayer (*last[index], *layers[index], formatManager, libraryFolder);

    if (masterChain != nullptr)
        FxChainXml::load (*masterChain, XmlValues::firstChild (root, masterChainTag));

    return readKnobs (XmlValues::firstChild (root, masterKnobsTag));
}

std::unique_ptr<juce::XmlElement> createLayerDocument (const Layer& layer)
{
    auto root = std::make_unique<juce::XmlElement> (layerRootTag);
    const auto file = layer.getFile();
    auto element = LayerStateXml::write (layer, 0, file.isNotEmpty() ? file : layer.missingSample);
    element->addChildElement (FxChainXml::write (layer.chain.getStaging(), layerChainTag).release());
    root->addChildElement (element.release());
    return root;
}

bool applyLayerDocument (const juce::XmlElement& root, Layer& layer, juce::AudioFormatManager& formatManager)
{
    const auto* element = XmlValues::firstChild (root, "Layer");

    if (!root.hasTagName (layerRootTag) || element == nullptr)
        return false;

    // Mute and solo belong to the row, as a mixer's do, not to the sound that is copied.
    const bool muted = layer.params.mute, soloed = layer.params.solo;
    readLayer (*element, layer, formatManager, {});
    layer.params.mute = muted;
    layer.params.solo = soloed;
    return true;
}

juce::String toStoredSamplePath (const juce::String& fullPath, const juce::File& libraryFolder)
{
    if (fullPath.isEmpty())
        return {};

    if (isLinked (libraryFolder) && juce::File::isAbsolutePath (fullPath))
    {
        const juce::File file (fullPath);

        if (file.isAChildOf (libraryFolder))
            return juce::String (libraryToken) + "\\" + file.getRelativePathFrom (libraryFolder);
    }

    return fullPath;
}

juce::File fromStoredSamplePath (const juce::String& stored, const juce::File& libraryFolder)
{
    if (stored.isEmpty())
        return {};

    if (stored.startsWith (libraryToken))
    {
        if (!isLinked (libraryFolder))
            return {};

        const auto relative = stored.substring ((int) std::strlen (libraryToken))
                                  .trimCharactersAtStart ("\\/")
                                  .replaceCharacter ('\\', juce::File::getSeparatorChar())
                                  .replaceCharacter ('/', juce::File::getSeparatorChar());
        return relative.isEmpty() ? juce::File() : libraryFolder.getChildFile (relative);
    }

    // A relative path would resolve against the working folder, whatever that is.
    return LibraryFolder::absoluteFile (stored);
}
} // namespace StateDocument
