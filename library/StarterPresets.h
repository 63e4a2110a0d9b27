#pragma once

#include <array>
#include <vector>

#include <juce_core/juce_core.h>

#include "../effects/EffectType.h"
#include "../engine/KickParamInfo.h"
#include "../engine/pitch/PitchEngineType.h"

class ThudcraftAudioProcessor;

/** The presets of the starter kit: fourteen kicks, eight in "Presets" and three each in the
    categories "Hard" and "Deep", each combining starter samples with its own envelopes, pitch
    engines, effects and master settings. */
namespace StarterPresets
{
struct EffectPick
{
    int type = emptyEffect;
    float mix = 1.0f;
    std::array<float, 3> values{};
};

/** What one layer plays: starter sample k of the layer (-1 for none) and how. */
struct LayerPick
{
    int sample = -1;
    float gainDb = 0.0f;
    float decayMs = paramDefault<float> (LayerParamId::decayMs);
    float releaseMs = paramDefault<float> (LayerParamId::releaseMs);
    float pitch = 0.0f;
    int engine = defaultPitchEngineType;
    EffectPick effect;

    [[nodiscard]] LayerPick pitched (float semitones, int engineType) const;
    [[nodiscard]] LayerPick withEffect (int type, float mix, float a, float b = 0.0f, float c = 0.0f) const;
};

struct Recipe
{
    const char* folder; // category folder inside "Presets", empty for "Presets" itself
    const char* name;
    std::array<LayerPick, 5> layers;
    EffectPick masterEffect;
    float pitchSemi = 0.0f;
    float pogo = 0.0f;
    float stretch = 1.0f;
    // Moves every layer's gain alike so that the loudest note of the full export (A2 to A4) peaks
    // near -1 dBFS; thudcraft_starter_kit_bench prints the value a changed recipe needs.
    float levelDb = 0.0f;
};

[[nodiscard]] const std::vector<Recipe>& recipes();

/** Where a recipe's preset lies in a library. */
[[nodiscard]] juce::File fileIn (const juce::File& library, const Recipe& recipe);

/** Sets a fresh processor up as the recipe says, loading the starter samples from the library.
    False when a sample it needs cannot be loaded. */
bool apply (const Recipe& recipe, ThudcraftAudioProcessor& processor, const juce::File& library);
} // namespace StarterPresets
