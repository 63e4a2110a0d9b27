#include "LayerStateXml.h"

#include "../engine/pitch/PitchEngineType.h"
#include "XmlValues.h"

#include <limits>

namespace
{
constexpr float minAttackMs = 0.1f, maxAttackMs = 5000.0f;
constexpr float minStageMs = 1.0f, maxStageMs = 10000.0f;
constexpr float minShape = -1.0f, maxShape = 1.0f;
constexpr float minBias = 0.02f, maxBias = 0.98f;
constexpr float defaultBias = 0.5f;

void writeEnvelope (juce::XmlElement& e, const EnvelopeParams& env)
{
    using XmlValues::setNumber;
    setNumber (e, "attackMs", env.attackMs);
    setNumber (e, "attackShape", env.attackShape);
    setNumber (e, "attackBias", env.attackBias);
    setNumber (e, "attackLevel", env.attackLevel);
    setNumber (e, "decayMs", env.decayMs);
    setNumber (e, "decayShape", env.decayShape);
    setNumber (e, "decayBias", env.decayBias);
    setNumber (e, "decayLevel", env.decayLevel);
    setNumber (e, "sustainLevel", env.sustainLevel);
    setNumber (e, "sustainShape", env.sustainShape);
    setNumber (e, "sustainBias", env.sustainBias);
    setNumber (e, "releaseMs", env.releaseMs);
    setNumber (e, "releaseShape", env.releaseShape);
    setNumber (e, "releaseBias", env.releaseBias);
    setNumber (e, "releaseLevel", env.releaseLevel);
    setNumber (e, "tailShape", env.tailShape);
    setNumber (e, "tailBias", env.tailBias);
}

float shape (const juce::XmlElement& e, const char* name)
{
    return XmlValues::clamped (e, name, 0.0f, minShape, maxShape);
}

float bias (const juce::XmlElement& e, const char* name)
{
    return XmlValues::clamped (e, name, defaultBias, minBias, maxBias);
}

float level (const juce::XmlElement& e, const char* name, float fallback)
{
    return XmlValues::clamped (e, name, fallback, 0.0f, 1.0f);
}

void readEnvelope (const juce::XmlElement& e, EnvelopeParams& env)
{
    env.attackMs = XmlValues::clamped (e, "attackMs", 0.0f, minAttackMs, maxAttackMs);
    env.attackShape = shape (e, "attackShape");
    env.attackBias = bias (e, "attackBias");
    env.attackLevel = level (e, "attackLevel", 1.0f);

    // The sustain level is read first: its unclamped value is the decay level's default.
    const auto sustainRead = XmlValues::number (e, "sustainLevel", 1.0f);
    env.decayMs = XmlValues::clamped (e, "decayMs", 150.0f, minStageMs, maxStageMs);
    env.decayShape = shape (e, "decayShape");
    env.decayBias = bias (e, "decayBias");
    env.decayLevel = level (e, "decayLevel", sustainRead);
    env.sustainLevel = juce::jlimit (0.0f, 1.0f, sustainRead);
    env.sustainShape = shape (e, "sustainShape");
    env.sustainBias = bias (e, "sustainBias");

    env.releaseMs = XmlValues::clamped (e, "releaseMs", 250.0f, minStageMs, maxStageMs);
    env.releaseShape = shape (e, "releaseShape");
    env.releaseBias = bias (e, "releaseBias");
    env.releaseLevel = level (e, "releaseLevel", 0.0f);
    env.tailShape = shape (e, "tailShape");
    env.tailBias = bias (e, "tailBias");
}
} // namespace

namespace LayerStateXml
{
std::unique_ptr<juce::XmlElement> write (const Layer& layer, int index, const juce::String& storedFile)
{
    using XmlValues::setInteger;
    using XmlValues::setNumber;

    const auto& p = layer.params;
    auto e = std::make_unique<juce::XmlElement> ("Layer");
    setInteger (*e, "index", index);
    e->setAttribute ("file", storedFile);
    setNumber (*e, "gainDb", p.gainDb);
    setNumber (*e, "pan", p.pan);
    setNumber (*e, "pitch", p.pitch);
    setNumber (*e, "fine", p.fine);
    setNumber (*e, "delayMs", p.delayMs);
    setInteger (*e, "phase", p.phase ? 1 : 0);
    setInteger (*e, "keyTrack", p.keyTrack ? 1 : 0);
    setNumber (*e, "sampleStartMs", p.sampleStartMs);
    setNumber (*e, "sampleEndMs", p.sampleEndMs);
    setNumber (*e, "sustainMarkerMs", p.sustainMarkerMs);
    setInteger (*e, "pitchEngine", p.pitchEngine);
    writeEnvelope (*e, p.envelope);
    return e;
}

void readParams (const juce::XmlElement& e, LayerParams& p)
{
    p.gainDb = XmlValues::plausible (e, "gainDb", 0.0f, std::numeric_limits<float>::lowest(), XmlValues::maxPlausibleGainDb);
    p.pan = XmlValues::plausible (e, "pan", 0.0f, -XmlValues::maxPlausibleBalance, XmlValues::maxPlausibleBalance);
    p.pitch = XmlValues::number (e, "pitch", 0.0f);
    p.fine = XmlValues::number (e, "fine", 0.0f);
    p.delayMs = XmlValues::number (e, "delayMs", 0.0f);
    p.phase = XmlValues::flag (e, "phase", false);
    p.keyTrack = XmlValues::flag (e, "keyTrack", false);
    p.sampleStartMs = XmlValues::number (e, "sampleStartMs", 0.0f);
    p.sampleEndMs = XmlValues::number (e, "sampleEndMs", -1.0f);
    p.sustainMarkerMs = XmlValues::number (e, "sustainMarkerMs", -1.0f);
    p.pitchEngine = juce::jlimit (0, numPitchEngineTypes - 1, XmlValues::integer (e, "pitchEngine", defaultPitchEngineType));
    readEnvelope (e, p.envelope);
}

int indexOf (const juce::XmlElement& e)
{
    if (!e.hasAttribute ("index"))
        return -1;

    const auto index = XmlValues::integer (e, "index", -1);
    return juce::isPositiveAndBelow (index, Layer::numLayers) ? index : -1;
}
} // namespace LayerStateXml
