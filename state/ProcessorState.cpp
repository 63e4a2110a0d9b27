#include "ProcessorState.h"

#include "GuardedXmlParser.h"
#include "MasterKnobs.h"
#include "StateDocument.h"
#include "XmlValues.h"

namespace
{
// The layout of JUCE's binary wrapper (AudioProcessor::copyXmlToBinary): a magic number, the
// text's length, then the text. It is read here so that the text goes through the same guarded
// parser as a preset file: a host hands over whatever a project file holds.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryXmlHeaderBytes = 8;

constexpr const char* layerLocksTag = "LayerLocks";

std::unique_ptr<juce::XmlElement> parseBlock (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= binaryXmlHeaderBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - binaryXmlHeaderBytes, declaredLength);

    if (length <= 0)
        return nullptr;

    return GuardedXmlParser::parseBytes (juce::addBytesToPointer (data, binaryXmlHeaderBytes), (size_t) length);
}

juce::String lockAttribute (int layerIndex)
{
    return "layer" + juce::String (layerIndex);
}

std::unique_ptr<juce::XmlElement> writeLocks (const ThudcraftAudioProcessor& processor)
{
    auto e = std::make_unique<juce::XmlElement> (layerLocksTag);

    for (int i = 0; i < Layer::numLayers; ++i)
        XmlValues::setInteger (*e, lockAttribute (i).toRawUTF8(), processor.lockedLayers[(size_t) i] ? 1 : 0);

    return e;
}

void readLocks (ThudcraftAudioProcessor& processor, const juce::XmlElement* e)
{
    for (int i = 0; i < Layer::numLayers; ++i)
        processor.lockedLayers[(size_t) i] = e != nullptr && XmlValues::flag (*e, lockAttribute (i).toRawUTF8(), false);
}

/** The settings a preset leaves out, as attributes of the root. */
void writeSession (juce::XmlElement& e, const ThudcraftAudioProcessor& processor)
{
    e.setAttribute ("presetPath", processor.presetPath);
    XmlValues::setNumber (e, getKickParamInfo (MasterParamId::volumeDb).id, processor.master.volumeDb);
    XmlValues::setInteger (e, "loopOnHold", processor.loop.loopOnHold ? 1 : 0);
    XmlValues::setNumber (e, "loopBpm", processor.loop.loopBpm);
    XmlValues::setNumber (e, "interruptFadeMs", processor.interruptFadeMs);
    XmlValues::setInteger (e, "sidechainEnabled", processor.sidechain.sidechainEnabled ? 1 : 0);
    XmlValues::setInteger (e, "sidechainChannel", processor.sidechain.sidechainChannel);
    XmlValues::setInteger (e, "sidechainNote", processor.sidechain.sidechainNote);
}

void readSession (ThudcraftAudioProcessor& processor, const juce::XmlElement& e)
{
    const auto& volume = getKickParamInfo (MasterParamId::volumeDb);
    const auto& tempo = getKickParamInfo (SessionParamId::loopBpm);
    const auto& fade = getKickParamInfo (SessionParamId::interruptFadeMs);
    const auto& channel = getKickParamInfo (SessionParamId::sidechainChannel);
    const auto& note = getKickParamInfo (SessionParamId::sidechainNote);
    const LoopOnHold loopDefaults;
    const SidechainTrigger sidechainDefaults;

    processor.presetPath = e.getStringAttribute ("presetPath");
    processor.master.volumeDb =
        XmlValues::clamped (e, volume.id, (float) volume.defaultValue, volume.minimumFloat(), volume.maximumFloat());
    processor.loop.loopOnHold = XmlValues::flag (e, "loopOnHold", loopDefaults.loopOnHold);
    processor.loop.loopBpm = XmlValues::clamped (e, tempo.id, loopDefaults.loopBpm, tempo.minimumFloat(), tempo.maximumFloat());
    processor.interruptFadeMs = XmlValues::clamped (e, fade.id, fade.defaultFloat(), fade.minimumFloat(), fade.maximumFloat());
    processor.sidechain.sidechainEnabled = XmlValues::flag (e, "sidechainEnabled", sidechainDefaults.sidechainEnabled);
    processor.sidechain.sidechainChannel =
        channel.clampWhole (XmlValues::integer (e, channel.id, sidechainDefaults.sidechainChannel));
    processor.sidechain.sidechainNote = note.clampWhole (XmlValues::integer (e, note.id, sidechainDefaults.sidechainNote));
}
} // namespace

namespace ProcessorState
{
std::unique_ptr<juce::XmlElement> createState (const ThudcraftAudioProcessor& processor)
{
    auto state = std::make_unique<juce::XmlElement> (rootTag);
    XmlValues::setInteger (*state, "version", formatVersion);
    writeSession (*state, processor);
    state->addChildElement (writeLocks (processor).release());

    const auto knobs = MasterKnobs::from (processor.master);
    state->addChildElement (
        StateDocument::createDocument (processor.layers, &processor.masterChain, &knobs, processor.linkedLibrary()).release());
    return state;
}

bool restoreState (ThudcraftAudioProcessor& processor, const juce::XmlElement& state)
{
    const auto* document = XmlValues::firstChild (state, StateDocument::rootTag);

    if (!state.hasTagName (rootTag) || document == nullptr)
        return false;

    const auto parametersBefore = processor.getHostParameters().snapshot();
    StateDocument::applyDocument (*document, processor.layers, processor.formatManager, &processor.masterChain,
                                  processor.linkedLibrary())
        .applyTo (processor.master);
    readSession (processor, state);
    readLocks (processor, XmlValues::firstChild (state, layerLocksTag));
    processor.kickReplaced (parametersBefore);
    return true;
}

void write (ThudcraftAudioProcessor& processor, juce::MemoryBlock& block)
{
    juce::AudioProcessor::copyXmlToBinary (*createState (processor), block);
}

void read (ThudcraftAudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (const auto state = parseBlock (data, sizeInBytes))
        restoreState (processor, *state);
}

ThudcraftAudioProcessor::StateBlockCodec codec()
{
    return { &write, &read };
}
} // namespace ProcessorState
