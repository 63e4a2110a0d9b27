#pragma once

#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** The samples of the starter kit, synthesized rather than recorded: eight per layer, each
    fitting its layer, five in the layer folder and three in a category sub-folder. The same seed
    always gives the same samples. */
namespace StarterSamples
{
constexpr double sampleRate = 44100.0;
constexpr int bitsPerSample = 24;
constexpr int samplesPerLayer = 8;
constexpr float peakLevel = 0.5f; // -6 dBFS: headroom for five layers that start together

/** How a sample is made. */
enum class Sound
{
    click, // a sharp tick with a faint ring
    noise, // a short coloured noise burst with a faint ring
    body,  // a sine whose pitch falls quickly, with some second harmonic
    drive, // a falling sine driven into saturation
    grit,  // a low saw and square, saturated and reduced in resolution
    sub    // a clean sine with a pitch drop
};

struct Recipe
{
    int layer;            // 0..4
    const char* folder;   // category sub-folder, empty for the layer folder itself
    const char* fileName; // with extension
    Sound sound;
    float startHz, endHz; // pitch at the start and where it settles
    float dropMs;         // time constant of the pitch drop
    float decayMs;        // time constant of the level decay
    float seconds;        // length
    float character;      // drive, colour or resolution, by sound
};

/** Every recipe, layer by layer. */
[[nodiscard]] const std::vector<Recipe>& recipes();

/** The recipes of one layer, in order; index k of the result is the layer's sample k. */
[[nodiscard]] std::vector<Recipe> recipesOfLayer (int layer);

/** The sample a recipe makes with a seed: mono, peak at peakLevel. */
[[nodiscard]] juce::AudioBuffer<float> synthesize (const Recipe& recipe, juce::uint32 seed);

/** Where a recipe's sample lies in a library. */
[[nodiscard]] juce::File fileIn (const juce::File& library, const Recipe& recipe);

/** Writes a sample as a 24-bit WAV file at the kit's rate, creating its folder and replacing the file whole. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio);
} // namespace StarterSamples
