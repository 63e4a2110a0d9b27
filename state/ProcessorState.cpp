/*
 * Turns the kick and its session into the host's binary state block and back. Writing nests the
 * kick's document and the layer locks in a root element whose attributes hold what a preset omits.
 * Reading unwraps the block, parses the text with the guarded parser, applies the document and
 * then the attributes to one copy of the kick, and hands that copy to the processor in a single
 * call. The session's library path is used in both directions but is not itself stored.
 */
#include "ProcessorState.h"

#include "../files/LibraryFolder.h"
#include "GuardedXmlParser.h"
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
    // The size test runs first, so the four bytes of the magic number are read only from a block
    // longer than the header.
    if (sizeInBytes <= binaryXmlHeaderBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A block of 108 bytes that declares 500 is read for 100, what follows the header. A declared
    // length above the int range turns negative in the cast and is refused below.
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

// A missing element unlocks every layer, so no lock from before the restore survives.
void readLocks (ProcessorState::SessionPart& session, const juce::XmlElement* e)
{
    for (int i = 0; i < Layer::numLayers; ++i)
        session.lockedLayers[(size_t) i] = e != nullptr && XmlValues::flag (*e, lockAttribute (i).toRawUTF8(), false);
}

/** The settings a preset leaves out, as attributes of the root. */
void writeSession (juce::XmlElement& e, const juce::String& presetPath, const Kick& kick)
{
    // readPlaySettings looks the numbers up by their ids in the parameter table, so the names
    // spelled out here must stay equal to those ids.
    const auto& play = kick.play;
    e.setAttribute ("presetPath", presetPath);
    XmlValues::setNumber (e, getKickParamInfo (MasterParamId::volumeDb).id, kick.master.volumeDb);
    XmlValues::setInteger (e, "loopOnHold", play.loopOnHold ? 1 : 0);
    XmlValues::setNumber (e, "loopBpm", play.loopBpm);
    XmlValues::setNumber (e, "interruptFadeMs", play.interruptFadeMs);
    XmlValues::setInteger (e, "sidechainEnabled", play.sidechainEnabled ? 1 : 0);
    XmlValues::setInteger (e, "sidechainChannel", play.sidechainChannel);
    XmlValues::setInteger (e, "sidechainNote", play.sidechainNote);
}

/** The play settings a state holds, each limited to its row of the parameter table; absent ones
    take their defaults. The bass duck is not stored and stays as it is. */
void readPlaySettings (const juce::XmlElement& e, KickPlaySettings& play)
{
    const auto& tempo = getKickParamInfo (SessionParamId::loopBpm);
    const auto& fade = getKickParamInfo (SessionParamId::interruptFadeMs);
    const auto& channel = getKickParamInfo (SessionParamId::sidechainChannel);
    const auto& note = getKickParamInfo (SessionParamId::sidechainNote);
    // Absent attributes fall back to these and not to what play held before.
    const KickPlaySettings defaults;

    play.loopOnHold = XmlValues::flag (e, "loopOnHold", defaults.loopOnHold);
    play.loopBpm = XmlValues::clamped (e, tempo.id, defaults.loopBpm, tempo.minimumFloat(), tempo.maximumFloat());
    play.interruptFadeMs = XmlValues::clamped (e, fade.id, defaults.interruptFadeMs, fade.minimumFloat(), fade.maximumFloat());
    play.sidechainEnabled = XmlValues::flag (e, "sidechainEnabled", defaults.sidechainEnabled);
    play.sidechainChannel = channel.clampWhole (XmlValues::integer (e, channel.id, defaults.sidechainChannel));
    play.sidechainNote = note.clampWhole (XmlValues::integer (e, note.id, defaults.sidechainNote));
}

void readSession (const juce::XmlElement& e, juce::String& presetPath, Kick& kick)
{
    const auto& volume = getKickParamInfo (MasterParamId::volumeDb);
    // Taken as stored, without a check that the file exists; PresetFiles falls back to the top
    // presets folder when stepping from a stale path.
    presetPath = e.getStringAttribute ("presetPath");
    kick.master.volumeDb =
        XmlValues::clamped (e, volume.id, (float) volume.defaultValue, volume.minimumFloat(), volume.maximumFloat());
    readPlaySettings (e, kick.play);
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
    const auto kick = processor.kick();
    auto state = std::make_unique<juce::XmlElement> (rootTag);
    XmlValues::setInteger (*state, "version", formatVersion);
    writeSession (*state, session.presetPath, kick);
    // addChildElement takes ownership of the element, hence the release.
    state->addChildElement (writeLocks (session).release());
    state->addChildElement (StateDocument::createDocument (kick, session.linkedLibrary()).release());
    return state;
}

bool restoreState (ThudcraftAudioProcessor& processor, SessionPart& session, const juce::XmlElement& state)
{
    // Both conditions are settled before anything is written, so a refusal leaves processor and
    // session as they were.
    const auto* document = XmlValues::firstChild (state, StateDocument::rootTag);

    if (!state.hasTagName (rootTag) || document == nullptr)
        return false;

    // kickReplaced is given the values from before the change, so the snapshot has to precede
    // setKick.
    const auto parametersBefore = processor.getHostParameters().snapshot();
    auto kick = processor.kick();
    // Library-relative sample paths resolve against the library linked now, so libraryPath has to
    // be set before a restore.
    StateDocument::applyDocument (*document, kick, processor.getFormatManager(), session.linkedLibrary());
    readSession (state, session.presetPath, kick);
    processor.setKick (kick);
    // Read before kickReplaced, so that an editor it refreshes finds the restored locks.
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
