/*
 * Converts one layer's settings to and from the attributes of a "Layer" element. Writing stores
 * the values as they are, without limiting them; the care lies in reading, where each value is
 * clamped, checked for plausibility or taken as found, and an absent one gets a fallback. Most
 * attribute names and defaults come from the parameter info table, so both directions share them.
 * The layer's index and stored file name are written here too, but readParams leaves both to its
 * caller, which can get the index through indexOf.
 */
#include "LayerStateXml.h"

#include "../engine/Kick.h"
#include "../engine/KickParamInfo.h"
#include "../engine/pitch/PitchEngineType.h"
#include "XmlValues.h"

#include <limits>

namespace
{
using Id = LayerParamId;

/** Writes a parameter under its own name. */
void setParam (juce::XmlElement& e, Id param, float value)
{
    // The attribute name is the parameter's id, which the readers look up as well. Changing an id
    // therefore makes existing documents fall back to the default for that value.
    XmlValues::setNumber (e, getKickParamInfo (param).id, value);
}

void setFlag (juce::XmlElement& e, Id param, bool value)
{
    XmlValues::setInteger (e, getKickParamInfo (param).id, value ? 1 : 0);
}

/** A parameter read unclamped, or its default when absent. */
float number (const juce::XmlElement& e, Id param)
{
    const auto& info = getKickParamInfo (param);
    return XmlValues::number (e, info.id, (float) info.defaultValue);
}

/** A parameter limited to its range; fallback (the default, unless given) when absent. */
float clamped (const juce::XmlElement& e, Id param, float fallback)
{
    const auto& info = getKickParamInfo (param);
    return XmlValues::clamped (e, info.id, fallback, info.minimumFloat(), info.maximumFloat());
}

float clamped (const juce::XmlElement& e, Id param)
{
    return clamped (e, param, (float) getKickParamInfo (param).defaultValue);
}

/** A parameter the reader takes unclamped, or its default when it is absent or beyond what any
    control sets, between lo and hi. */
float plausible (const juce::XmlElement& e, Id param, float lo, float hi)
{
    const auto& info = getKickParamInfo (param);
    // Unlike clamped, a value outside lo to hi is replaced by the default rather than moved to the
    // nearest limit.
    return XmlValues::plausible (e, info.id, (float) info.defaultValue, lo, hi);
}

bool flag (const juce::XmlElement& e, Id param)
{
    const auto& info = getKickParamInfo (param);
    // Defaults are stored as numbers, so any nonzero default counts as on.
    return XmlValues::flag (e, info.id, info.defaultValue != 0.0);
}

// Has no LayerParamId, so write and readRoot share the name through this constant.
constexpr const char* rootDetectedAttribute = "rootDetected";

/** The root note as saved, or as detected from the sample for a document without one. */
void readRoot (const juce::XmlElement& e, KickLayerSettings& p)
{
    const auto& root = getKickParamInfo (Id::rootNote);

    // Leaves both root fields untouched, so the caller must have put the detected root into p
    // beforehand.
    if (!e.hasAttribute (root.id))
        return;

    p.rootNote = juce::jlimit ((int) root.minimum, (int) root.maximum, XmlValues::integer (e, root.id, p.rootNote));
    // A document that has a root note but no such flag is treated as holding a detected one.
    p.rootDetected = XmlValues::flag (e, rootDetectedAttribute, true);
}

void writeEnvelope (juce::XmlElement& e, const KickLayerSettings::Envelope& env)
{
    setParam (e, Id::attackMs, env.attackMs);
    setParam (e, Id::attackShape, env.attackShape);
    setParam (e, Id::attackBias, env.attackBias);
    setParam (e, Id::attackLevel, env.attackLevel);
    setParam (e, Id::decayMs, env.decayMs);
    setParam (e, Id::decayShape, env.decayShape);
    setParam (e, Id::decayBias, env.decayBias);
    setParam (e, Id::decayLevel, env.decayLevel);
    setParam (e, Id::sustainLevel, env.sustainLevel);
    setParam (e, Id::sustainShape, env.sustainShape);
    setParam (e, Id::sustainBias, env.sustainBias);
    setParam (e, Id::releaseMs, env.releaseMs);
    setParam (e, Id::releaseShape, env.releaseShape);
    setParam (e, Id::releaseBias, env.releaseBias);
    setParam (e, Id::releaseLevel, env.releaseLevel);
    setParam (e, Id::tailShape, env.tailShape);
    setParam (e, Id::tailBias, env.tailBias);
}

void readEnvelope (const juce::XmlElement& e, KickLayerSettings::Envelope& env)
{
    // A document without these starts the attack as fast as it goes and releases into silence.
    const auto absentAttackMs = getKickParamInfo (Id::attackMs).minimumFloat();
    const auto absentReleaseLevel = getKickParamInfo (Id::releaseLevel).minimumFloat();

    env.attackMs = clamped (e, Id::attackMs, absentAttackMs);
    env.attackShape = clamped (e, Id::attackShape);
    env.attackBias = clamped (e, Id::attackBias);
    env.attackLevel = clamped (e, Id::attackLevel);

    // The sustain level is read first: its unclamped value is the decay level's default.
    const auto sustainRead = number (e, Id::sustainLevel);
    env.decayMs = clamped (e, Id::decayMs);
    env.decayShape = clamped (e, Id::decayShape);
    env.decayBias = clamped (e, Id::decayBias);
    // A document with a sustain level but no decay level ends up with both alike, as long as that
    // value is in range.
    env.decayLevel = clamped (e, Id::decayLevel, sustainRead);
    // number does not limit what it reads, so the range is applied here.
    env.sustainLevel = getKickParamInfo (Id::sustainLevel).clamp (sustainRead);
    env.sustainShape = clamped (e, Id::sustainShape);
    env.sustainBias = clamped (e, Id::sustainBias);

    env.releaseMs = clamped (e, Id::releaseMs);
    env.releaseShape = clamped (e, Id::releaseShape);
    env.releaseBias = clamped (e, Id::releaseBias);
    env.releaseLevel = clamped (e, Id::releaseLevel, absentReleaseLevel);
    env.tailShape = clamped (e, Id::tailShape);
    env.tailBias = clamped (e, Id::tailBias);
}
} // namespace

namespace LayerStateXml
{
// The index is written unchecked, yet indexOf accepts only 0 to Kick::numLayers - 1, so a layer
// written with another index cannot be matched on reading.
std::unique_ptr<juce::XmlElement> write (const KickLayerSettings& p, int index, const juce::String& storedFile)
{
    using XmlValues::setInteger;
    using XmlValues::setNumber;

    auto e = std::make_unique<juce::XmlElement> ("Layer");
    setInteger (*e, "index", index);
    e->setAttribute ("file", storedFile);
    setParam (*e, Id::gainDb, p.gainDb);
    setParam (*e, Id::pan, p.pan);
    setParam (*e, Id::pitch, p.pitch);
    setParam (*e, Id::fine, p.fine);
    setParam (*e, Id::delayMs, p.delayMs);
    setFlag (*e, Id::phase, p.phase);
    setFlag (*e, Id::keyTrack, p.keyTrack);
    // These three names are plain literals that readParams repeats; a change has to be made in
    // both places.
    setNumber (*e, "sampleStartMs", p.sampleStartMs);
    setNumber (*e, "sampleEndMs", p.sampleEndMs);
    setNumber (*e, "sustainMarkerMs", p.sustainMarkerMs);
    setInteger (*e, getKickParamInfo (Id::pitchEngine).id, p.pitchEngine);
    writeEnvelope (*e, p.envelope);
    setFlag (*e, Id::mute, p.mute);
    setFlag (*e, Id::solo, p.solo);
    setInteger (*e, getKickParamInfo (Id::rootNote).id, p.rootNote);
    setInteger (*e, rootDetectedAttribute, p.rootDetected ? 1 : 0);
    return e;
}

// Overwrites the settings in p, using fallbacks for absent attributes, so earlier values do not
// survive. The root note is the exception, see readRoot.
void readParams (const juce::XmlElement& e, KickLayerSettings& p)
{
    // The lowest float as lower bound means that no finite gain is too quiet; only one above the
    // upper bound is replaced by the default.
    p.gainDb = plausible (e, Id::gainDb, std::numeric_limits<float>::lowest(), XmlValues::maxPlausibleGainDb);
    p.pan = plausible (e, Id::pan, -XmlValues::maxPlausibleBalance, XmlValues::maxPlausibleBalance);
    // Pitch, fine and delay are taken without limits, so a saved value beyond the parameter's
    // range reaches p unchanged.
    p.pitch = number (e, Id::pitch);
    p.fine = number (e, Id::fine);
    p.delayMs = number (e, Id::delayMs);
    p.phase = flag (e, Id::phase);
    p.keyTrack = flag (e, Id::keyTrack);
    p.sampleStartMs = XmlValues::number (e, "sampleStartMs", 0.0f);
    // -1 stands for an end or sustain marker that the document does not give; a start that is
    // absent is 0, the beginning of the sample.
    p.sampleEndMs = XmlValues::number (e, "sampleEndMs", -1.0f);
    p.sustainMarkerMs = XmlValues::number (e, "sustainMarkerMs", -1.0f);

    const auto& engine = getKickParamInfo (Id::pitchEngine);
    // An engine number outside the known range becomes the nearest valid one instead of the
    // default.
    p.pitchEngine = juce::jlimit ((int) engine.minimum, (int) engine.maximum,
                                  XmlValues::integer (e, engine.id, paramDefault<int> (Id::pitchEngine)));
    readEnvelope (e, p.envelope);
    p.mute = flag (e, Id::mute);
    p.solo = flag (e, Id::solo);
    readRoot (e, p);
}

// Returns -1 for a missing index as well as for one out of range, so callers need a single check
// before using it to address a layer.
int indexOf (const juce::XmlElement& e)
{
    if (!e.hasAttribute ("index"))
        return -1;

    const auto index = XmlValues::integer (e, "index", -1);
    // The upper bound is exclusive: an index equal to Kick::numLayers is already refused.
    return juce::isPositiveAndBelow (index, Kick::numLayers) ? index : -1;
}
} // namespace LayerStateXml
