#include "ProcessorState.h"

#include "../files/LibraryFolder.h"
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
constexpr float maxLoopBpm = 999.0f;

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

std::unique_ptr<juce::XmlElement> writeLocks (const ProcessorState::SessionPart& session)
{
    auto e = std::make_unique<juce::XmlElement> (layerLocksTag);

    for (int i = 0; i < Layer::numLayers; ++i)
        XmlValues::setInteger (*e, lockAttribute (i).toRawUTF8(), session.lockedLayers[(size_t) i] ? 1 : 0);

    return e;
}

void readLocks (ProcessorState::SessionPart& session, const juce::XmlElement* e)
{
    for (int i = 0; i < Layer::numLayers; ++i)
        session.lockedLayers[(size_t) i] = e != nullptr && XmlValues::flag (*e, lockAttribute (i).toRawUTF8(), false);
}

/** The settings a preset leaves out, as attributes of the root. */
void writeSession (juce::XmlElement& e, const ThudcraftAudioProcessor& processor, const ProcessorState::SessionPart& session)
{
    e.setAttribute ("presetPath", session.presetPath);
    XmlValues::setNumber (e, getKickParamInfo (MasterParamId::volumeDb).id, processor.master.volumeDb);
    XmlValues::setInteger (e, "loopOnHold", processor.loop.loopOnHold ? 1 : 0);
    XmlValues::setNumber (e, "loopBpm", processor.loop.loopBpm);
    XmlValues::setNumber (e, "interruptFadeMs", processor.interruptFadeMs);
    XmlValues::setInteger (e, "sidechainEnabled", processor.sidechain.sidechainEnabled ? 1 : 0);
    XmlValues::setInteger (e, "sidechainChannel", processor.sidechain.sidechainChannel);
    XmlValues::setInteger (e, "sidechainNote", processor.sidechain.sidechainNote);
}

void readSession (ThudcraftAudioProcessor& processor, ProcessorState::SessionPart& session, const juce::XmlElement& e)
{
    const auto& volume = getKickParamInfo (MasterParamId::volumeDb);
    const LoopOnHold loopDefaults;
    const SidechainTrigger sidechainDefaults;

    session.presetPath = e.getStringAttribute ("presetPath");
    processor.master.volumeDb =
        XmlValues::clamped (e, volume.id, (float) volume.defaultValue, volume.minimumFloat(), volume.maximumFloat());
    processor.loop.loopOnHold = XmlValues::flag (e, "loopOnHold", loopDefaults.loopOnHold);
    processor.loop.loopBpm = XmlValues::clamped (e, "loopBpm", loopDefaults.loopBpm, LoopOnHold::minTempoBpm, maxLoopBpm);
    processor.interruptFadeMs = XmlValues::clamped (e, "interruptFadeMs", ThudcraftAudioProcessor::defaultInterruptFadeMs, 0.0f,
                                                    ThudcraftAudioProcessor::maxInterruptFadeMs);
    processor.sidechain.sidechainEnabled = XmlValues::flag (e, "sidechainEnabled", sidechainDefaults.sidechainEnabled);
    processor.sidechain.sidechainChannel =
        juce::jlimit (1, 16, XmlValues::integer (e, "sidechainChannel", sidechainDefaults.sidechainChannel));
    processor.sidechain.sidechainNote =
        juce::jlimit (0, 127, XmlValues::integer (e, "sidechainNote", sidechainDefaults.sidechainNote));
}
} // namespace

namespace ProcessorState
{
juce::File SessionPart::linkedLibrary() const
{
    return LibraryFolder::linkedLibrary (libraryPath);
}

std::unique_ptr<juce::XmlElement> createState (const ThudcraftAudioProcessor& processor, const SessionPart& session)
{
    auto state = std::make_unique<juce::XmlElement> (rootTag);
    XmlValues::setInteger (*state, "version", formatVersion);
    writeSession (*state, processor, session);
    state->addChildElement (writeLocks (session).release());

    const auto knobs = MasterKnobs::from (processor.master);
    state->addChildElement (
        StateDocument::createDocument (processor.layers, &processor.masterChain, &knobs, session.linkedLibrary()).release());
    return state;
}

bool restoreState (ThudcraftAudioProcessor& processor, SessionPart& session, const juce::XmlElement& state)
{
    const auto* document = XmlValues::firstChild (state, StateDocument::rootTag);

    if (!state.hasTagName (rootTag) || document == nullptr)
        return false;

    const auto parametersBefore = processor.getHostParameters().snapshot();
    StateDocument::applyDocument (*document, processor.layers, processor.formatManager, &processor.masterChain,
                                  session.linkedLibrary())
        .applyTo (processor.master);
    readSession (processor, session, state);
    readLocks (session, XmlValues::firstChild (state, layerLocksTag));
    processor.kickReplaced (parametersBefore);
    return true;
}

void write (ThudcraftAudioProcessor& processor, const SessionPart& session, juce::MemoryBlock& block)
{
    juce::AudioProcessor::copyXmlToBinary (*createState (processor, session), block);
}

void read (ThudcraftAudioProcessor& processor, SessionPart& session, const void* data, int sizeInBytes)
{
    if (const auto state = parseBlock (data, sizeInBytes))
        restoreState (processor, session, *state);
}
} // namespace ProcessorState
