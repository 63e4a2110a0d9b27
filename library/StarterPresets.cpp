/*
 * Holds the starter presets as a constant table and sets a processor up from one entry of it. The
 * table is written with use(), pitched() and withEffect(), which build plain values and touch no
 * processor. apply() then loads each layer's sample from the library, writes its parameters and
 * effect, and finishes with the master settings. The samples must therefore be on disk before
 * apply() runs, and the processor should be fresh, because empty picks change nothing.
 */
#include "StarterPresets.h"

#include "../engine/ThudcraftAudioProcessor.h"
#include "../state/PresetFiles.h"
#include "StarterSamples.h"

namespace StarterPresets
{
namespace
{
constexpr float kickAttackMs = 0.5f;
constexpr int masterEffectSlot = 0;
// The samples are made to sound as they are at C3, where the previews play: a detected root,
// always a note of C3's octave, would take a bass layer's tail down by up to eleven semitones.
constexpr int sampleRootNote = PresetFiles::previewNote;

// A decay or release left out takes the parameter's own default, so use (0, -4.0f) sets only the
// sample and the gain. Pitch, engine and effect keep LayerPick's initial values until pitched() or
// withEffect() changes them.
LayerPick use (int sample, float gainDb, float decayMs = paramDefault<float> (LayerParamId::decayMs),
               float releaseMs = paramDefault<float> (LayerParamId::releaseMs))
{
    LayerPick pick;
    pick.sample = sample;
    pick.gainDb = gainDb;
    pick.decayMs = decayMs;
    pick.releaseMs = releaseMs;
    return pick;
}

// Objects in one source file are initialised in the order they are defined. This one and the
// shared effects below are copied into allRecipes, so they must stay above it.
const LayerPick none{};

// Values left out are stored as 0: the delay made with 375 and 25 carries { 375, 25, 0 }.
EffectPick makeEffect (int type, float mix, float a, float b = 0.0f, float c = 0.0f)
{
    return { type, mix, { a, b, c } };
}

const EffectPick noEffect{};
const EffectPick glue = makeEffect (compressorEffect, 1.0f, -18.0f, 3.0f, 10.0f);
const EffectPick warmth = makeEffect (filterEffect, 1.0f, 0.0f, 5000.0f, 0.707f);
const EffectPick room = makeEffect (reverbEffect, 0.12f, 0.3f, 0.6f, 0.8f);

// Layers: Transient, Punch, Top Kick, Crunch/Bass, Sub; sample k of each layer's starter list
// (0..4 in the layer folder, 5..7 in its category folder).
// clang-format off
const std::vector<Recipe> allRecipes = {
    { "", "Club Standard",
      { use (0, -6.0f, 60.0f, 80.0f), use (0, -4.0f), use (0, -7.0f), none, use (0, -3.0f, 200.0f, 300.0f) }, glue, 0.0f, 0.0f, 1.0f, -1.1f },
    { "", "Tight Punch",
      { use (1, -5.0f, 40.0f, 60.0f), use (1, -3.0f).withEffect (transientShaperEffect, 1.0f, 40.0f, -30.0f),
        use (3, -8.0f, 100.0f, 120.0f), none, use (2, -4.0f, 120.0f, 150.0f) }, glue, 0.0f, 0.0f, 1.0f, -0.4f },
    { "", "Deep House",
      { use (3, -10.0f, 40.0f, 60.0f), use (5, -5.0f, 200.0f, 300.0f), none, none, use (1, -2.0f, 300.0f, 450.0f) }, warmth, 0.0f, 0.0f, 1.0f, 2.3f },
    { "", "Techno Rumble",
      { use (0, -6.0f, 40.0f, 60.0f), none, use (1, -8.0f).pitched (-2.0f, rubberBandEngine).withEffect (distortionEffect, 0.7f, 8.0f, 6000.0f, -12.0f),
        use (2, -9.0f, 250.0f, 400.0f), use (3, -3.0f, 250.0f, 350.0f) }, room, 0.0f, 0.0f, 1.0f, 4.5f },
    { "", "Hip Hop Boom",
      { none, use (4, -4.0f), use (4, -9.0f, 120.0f, 200.0f), none, use (5, -2.0f, 400.0f, 600.0f).pitched (-1.0f, spectralEngine) }, glue, 0.0f, 0.0f, 1.0f, 1.6f },
    { "", "Clicky Minimal",
      { use (5, -4.0f, 30.0f, 40.0f), use (3, -6.0f, 80.0f, 100.0f), none, none, use (2, -4.0f, 120.0f, 150.0f) }, noEffect, 0.0f, 0.0f, 1.0f, 1.3f },
    { "", "Warm Round",
      { none, use (6, -4.0f, 200.0f, 250.0f), use (2, -9.0f, 100.0f, 150.0f), none, use (4, -3.0f, 250.0f, 400.0f) }, warmth, 0.0f, 0.0f, 1.0f, 1.9f },
    { "", "Trap 808",
      { use (2, -8.0f, 40.0f, 60.0f), none, none, none,
        use (6, -1.0f, 600.0f, 900.0f).pitched (-1.0f, granularEngine).withEffect (distortionEffect, 0.4f, 3.0f, 4000.0f, -4.0f) },
      noEffect, 0.0f, 0.0f, 1.0f, 6.1f },

    { "Hard", "Hard Slam",
      { use (1, -4.0f, 40.0f, 60.0f), use (1, -4.0f), use (5, -4.0f), use (5, -9.0f, 150.0f, 200.0f), use (0, -4.0f, 150.0f, 250.0f) },
      makeEffect (distortionEffect, 0.5f, 4.0f, 9000.0f, -4.0f), 0.0f, 0.0f, 1.0f, 1.1f },
    { "Hard", "Industrial",
      { use (6, -6.0f, 30.0f, 40.0f), none, use (6, -3.0f).withEffect (bitcrusherEffect, 0.6f, 8.0f, 4.0f), use (1, -7.0f, 200.0f, 250.0f),
        use (2, -4.0f, 150.0f, 200.0f) },
      makeEffect (compressorEffect, 1.0f, -14.0f, 4.0f, 2.0f), 0.0f, 0.0f, 1.0f, 6.8f },
    { "Hard", "Distorted Gabber",
      { use (0, -6.0f, 30.0f, 40.0f), none, use (7, -8.0f, 250.0f, 300.0f).withEffect (distortionEffect, 1.0f, 20.0f, 7000.0f, -16.0f), none,
        use (0, -6.0f) },
      makeEffect (filterEffect, 1.0f, 2.0f, 40.0f, 0.707f), 0.0f, 0.1f, 1.0f, 7.5f },

    { "Deep", "Deep Sub",
      { use (3, -12.0f, 30.0f, 40.0f), use (5, -8.0f), none, none, use (3, -1.0f, 500.0f, 700.0f).pitched (-0.5f, soundTouchEngine) },
      warmth, 0.0f, 0.0f, 1.0f, 3.0f },
    { "Deep", "Dub Thump",
      { none, use (2, -4.0f, 120.0f, 200.0f), none, use (4, -10.0f, 200.0f, 300.0f), use (7, -2.0f, 500.0f, 700.0f) },
      makeEffect (delayEffect, 0.18f, 375.0f, 25.0f), 0.0f, 0.0f, 1.0f, 5.6f },
    { "Deep", "Long Boom",
      { use (2, -8.0f, 40.0f, 60.0f), use (7, -6.0f, 200.0f, 250.0f), use (4, -7.0f), none, use (5, -2.0f, 500.0f, 800.0f) },
      room, 0.0f, 0.0f, 1.3f, 1.5f },
};
// clang-format on

void applyEffect (FxChain& chain, int slot, const EffectPick& pick)
{
    // The slot is left as it is, not emptied, which suits a processor whose chains are still
    // untouched.
    if (pick.type == emptyEffect)
        return;

    // The type goes first, because what a parameter index stands for depends on it.
    chain.setSlotType (slot, pick.type);
    // Bounded on both sides: a type with two parameters ignores the third value, and parameters
    // beyond the third are not written here.
    for (int i = 0; i < (int) pick.values.size() && i < effectParameterCount (pick.type); ++i)
        chain.setSlotParameter (slot, i, pick.values[(size_t) i]);
    chain.setSlotMix (slot, pick.mix);
}

bool applyLayer (const LayerPick& pick, int index, ThudcraftAudioProcessor& processor, const juce::File& library)
{
    auto& layer = processor.layer (index);
    // A negative sample marks a silent layer. It counts as success, so that a preset leaving
    // layers out still builds.
    if (pick.sample < 0)
        return true;

    // The index is not checked, so each pick in the table must lie within its layer's own list;
    // the highest used is 7.
    const auto recipe = StarterSamples::recipesOfLayer (index)[(size_t) pick.sample];
    if (!layer.loadSample (StarterSamples::fileIn (library, recipe), processor.getFormatManager()))
        return false;

    auto& params = layer.params;
    params.gainDb = pick.gainDb;
    params.pitch = pick.pitch;
    params.pitchEngine = pick.engine;
    // Root note and detection flag are written after the load, so these values stand over any root
    // that loading may have set.
    params.rootNote = sampleRootNote;
    params.rootDetected = false;
    params.envelope.attackMs = kickAttackMs;
    params.envelope.decayMs = pick.decayMs;
    params.envelope.releaseMs = pick.releaseMs;
    applyEffect (layer.chain, 0, pick.effect);
    return true;
}
} // namespace

// Works on a copy, so calls can be chained inside the table. In Techno Rumble, use (1,
// -8.0f).pitched (-2.0f, rubberBandEngine) keeps sample 1, -8 dB and the default times, and adds
// only the pitch and its engine.
LayerPick LayerPick::pitched (float semitones, int engineType) const
{
    auto pick = *this;
    pick.pitch = semitones;
    pick.engine = engineType;
    return pick;
}

// A pick holds one effect, which applyLayer() puts in slot 0 of the layer's chain; a second call
// would replace the first one's effect.
LayerPick LayerPick::withEffect (int type, float mix, float a, float b, float c) const
{
    auto pick = *this;
    pick.effect = makeEffect (type, mix, a, b, c);
    return pick;
}

const std::vector<Recipe>& recipes()
{
    return allRecipes;
}

juce::File fileIn (const juce::File& library, const Recipe& recipe)
{
    auto folder = library.getChildFile (PresetFiles::presetsFolderName);
    // Tests the first character, so a preset without a category needs "" and not a null pointer.
    // "Hard Slam" goes into the "Hard" sub-folder, "Club Standard" straight into the presets
    // folder.
    if (*recipe.folder != 0)
        folder = folder.getChildFile (recipe.folder);
    return folder.getChildFile (juce::String (recipe.name) + "." + PresetFiles::fileExtension);
}

// Stops at the first sample that fails to load, leaving earlier layers already set, so the caller
// must discard the processor on false. The recipe's levelDb is not applied here: StarterKit's
// buildWithOffset() adds it afterwards to the gain of each layer that has a sample, so a layer at
// -3 dB with a level of -1.1 ends at -4.1 dB.
bool apply (const Recipe& recipe, ThudcraftAudioProcessor& processor, const juce::File& library)
{
    for (int i = 0; i < Layer::numLayers; ++i)
        if (!applyLayer (recipe.layers[(size_t) i], i, processor, library))
            return false;

    applyEffect (processor.masterFxChain(), masterEffectSlot, recipe.masterEffect);
    processor.masterParams().pitchSemi = recipe.pitchSemi;
    processor.masterParams().pogoAmount = recipe.pogo;
    processor.masterParams().stretchRatio = recipe.stretch;
    return true;
}
} // namespace StarterPresets
