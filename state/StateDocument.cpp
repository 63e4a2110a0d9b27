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
void readSample (const juce::String& stored, KickLayer& layer, juce::AudioFormatManager& formatManager,
                 const juce::File& libraryFolder)
{
    const auto sample = StateDocument::fromStoredSamplePath (stored, libraryFolder);

    if (sample.existsAsFile() && layer.loadSample (sample, formatManager))
        return;

    layer.clearSample();
    layer.missingSample = stored;
}

void readLayer (const juce::XmlElement& e, KickLayer& layer, juce::AudioFormatManager& formatManager,
                const juce::File& libraryFolder)
{
    // The sample comes first: loading it resets the markers and fits the envelope, and the
    // stored values then replace those. An element without the attribute says nothing about
    // the sample (every saved layer has one, empty when the layer was).
    if (e.hasAttribute ("file"))
        readSample (e.getStringAttribute ("file"), layer, formatManager, libraryFolder);
    LayerStateXml::readParams (e, layer.settings);
    layer.chain = FxChainXml::read (XmlValues::firstChild (e, layerChainTag));
}
} // namespace

namespace StateDocument
{
std::unique_ptr<juce::XmlElement> createDocument (const Kick& kick, const juce::File& libraryFolder, Parts parts)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (int index = 0; index < Kick::numLayers; ++index)
    {
        const auto& layer = kick.layers[(size_t) index];
        const auto file = layer.file();
        const auto stored = file.isNotEmpty() ? toStoredSamplePath (file, libraryFolder) : layer.missingSample;
        auto element = LayerStateXml::write (layer.settings, index, stored);
        element->addChildElement (FxChainXml::write (layer.chain, layerChainTag).release());
        root->addChildElement (element.release());
    }

    if (parts.masterChain)
        root->addChildElement (FxChainXml::write (kick.masterChain, masterChainTag).release());

    if (parts.masterKnobs)
        root->addChildElement (writeKnobs (MasterKnobs::from (kick.master)).release());

    return root;
}

bool writePresetFile (const juce::File& file, const Kick& kick, const juce::File& libraryFolder, Parts parts)
{
    if (file == juce::File())
        return false;

    const auto text = createDocument (kick, libraryFolder, parts)->toString().toStdString();
    return FileReplacement::replaceWithData (file, text.data(), text.size());
}

bool readPresetFile (const juce::File& file, Kick& kick, juce::AudioFormatManager& formatManager, const juce::File& libraryFolder)
{
    const auto root = GuardedXmlParser::parseFile (file);

    if (root == nullptr)
    {
        MasterKnobs().applyTo (kick.master);
        return false;
    }

    applyDocument (*root, kick, formatManager, libraryFolder);
    return true;
}

MasterKnobs applyDocument (const juce::XmlElement& root, Kick& kick, juce::AudioFormatManager& formatManager,
                           const juce::File& libraryFolder)
{
    // A layer named twice is read once, from its last element, which is the one that counts:
    // each read loads its sample.
    std::array<const juce::XmlElement*, Kick::numLayers> last{};

    for (const auto* element : XmlValues::children (root, "Layer"))
        if (const auto index = LayerStateXml::indexOf (*element); index >= 0)
            last[(size_t) index] = element;

    for (size_t index = 0; index < last.size(); ++index)
        if (last[index] != nullptr)
            readLayer (*last[index], kick.layers[index], formatManager, libraryFolder);

    kick.masterChain = FxChainXml::read (XmlValues::firstChild (root, masterChainTag));
    const auto knobs = readKnobs (XmlValues::firstChild (root, masterKnobsTag));
    knobs.applyTo (kick.master);
    return knobs;
}

std::unique_ptr<juce::XmlElement> createLayerDocument (const KickLayer& layer)
{
    auto root = std::make_unique<juce::XmlElement> (layerRootTag);
    const auto file = layer.file();
    auto element = LayerStateXml::write (layer.settings, 0, file.isNotEmpty() ? file : layer.missingSample);
    element->addChildElement (FxChainXml::write (layer.chain, layerChainTag).release());
    root->addChildElement (element.release());
    return root;
}

bool applyLayerDocument (const juce::XmlElement& root, KickLayer& layer, juce::AudioFormatManager& formatManager)
{
    const auto* element = XmlValues::firstChild (root, "Layer");

    if (!root.hasTagName (layerRootTag) || element == nullptr)
        return false;

    // Mute and solo belong to the row, as a mixer's do, not to the sound that is copied.
    const bool muted = layer.settings.mute, soloed = layer.settings.solo;
    readLayer (*element, layer, formatManager, {});
    layer.settings.mute = muted;
    layer.settings.solo = soloed;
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
