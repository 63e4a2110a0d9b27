/*
 * Builds short percussive samples from a fixed table of settings, gives each its place in a
 * library and writes them out. synthesize drives the work: it seeds one random generator, nudges a
 * copy of the recipe, picks the noise-based or the pitched renderer, fades both ends and scales
 * the result to a common peak. The same generator serves the nudging and then the rendering, so
 * the number and order of its draws shape the output: adding or moving a draw changes what a given
 * seed produces. Nothing but the constant table outlives a call.
 */
#include "StarterSamples.h"

#include <cmath>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../files/FileReplacement.h"
#include "../files/LibraryFolder.h"

namespace StarterSamples
{
namespace
{
using S = Sound;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float fadeInMs = 0.5f;
constexpr float fadeOutShare = 0.25f;
// Measured before the final peak scaling, which raises or lowers burst and ring together.
constexpr float ringLevel = 0.06f;
constexpr float ringDecayMs = 60.0f;
// Largest share a value moves either way: 320 Hz lands between 307.2 and 332.8 Hz.
constexpr float jitter = 0.04f;

// clang-format off
const std::vector<Recipe> allRecipes = {
    { 0, "",       "Click 01 Tight.wav",   S::click, 180.0f, 180.0f, 1.0f,   2.0f,  0.25f, 2500.0f },
    { 0, "",       "Click 02 Snap.wav",    S::click, 220.0f, 220.0f, 1.0f,   3.0f,  0.25f, 3200.0f },
    { 0, "",       "Click 03 Wood.wav",    S::click, 150.0f, 150.0f, 1.0f,   5.0f,  0.25f, 1400.0f },
    { 0, "",       "Noise 04 Air.wav",     S::noise, 200.0f, 200.0f, 1.0f,  12.0f,  0.25f, 0.3f },
    { 0, "",       "Noise 05 Crisp.wav",   S::noise, 260.0f, 260.0f, 1.0f,   6.0f,  0.25f, 0.5f },
    { 0, "Bright", "Bright 01 Tick.wav",   S::click, 300.0f, 300.0f, 1.0f,   1.5f,  0.25f, 4500.0f },
    { 0, "Bright", "Bright 02 Spark.wav",  S::noise, 320.0f, 320.0f, 1.0f,   4.0f,  0.25f, 0.8f },
    { 0, "Bright", "Bright 03 Hiss.wav",   S::noise, 240.0f, 240.0f, 1.0f,  20.0f,  0.25f, 0.9f },

    { 1, "",       "Punch 01 Tight.wav",   S::body,  320.0f, 110.0f, 15.0f,  45.0f, 0.3f,  0.25f },
    { 1, "",       "Punch 02 Snappy.wav",  S::body,  400.0f, 120.0f, 10.0f,  35.0f, 0.3f,  0.35f },
    { 1, "",       "Punch 03 Chest.wav",   S::body,  260.0f,  95.0f, 20.0f,  70.0f, 0.35f, 0.2f },
    { 1, "",       "Punch 04 Knock.wav",   S::body,  300.0f, 130.0f, 12.0f,  40.0f, 0.3f,  0.45f },
    { 1, "",       "Punch 05 Thud.wav",    S::body,  240.0f,  85.0f, 25.0f,  80.0f, 0.4f,  0.15f },
    { 1, "Round",  "Round 01 Soft.wav",    S::body,  220.0f,  90.0f, 30.0f,  90.0f, 0.4f,  0.1f },
    { 1, "Round",  "Round 02 Warm.wav",    S::body,  200.0f,  80.0f, 35.0f, 100.0f, 0.45f, 0.12f },
    { 1, "Round",  "Round 03 Fat.wav",     S::body,  280.0f,  75.0f, 28.0f, 100.0f, 0.45f, 0.3f },

    { 2, "",       "Top 01 Drive.wav",     S::drive, 350.0f,  62.0f, 18.0f,  90.0f, 0.5f,  3.0f },
    { 2, "",       "Top 02 Bite.wav",      S::drive, 420.0f,  65.0f, 12.0f,  70.0f, 0.45f, 4.5f },
    { 2, "",       "Top 03 Warm.wav",      S::drive, 300.0f,  58.0f, 22.0f, 110.0f, 0.55f, 2.0f },
    { 2, "",       "Top 04 Crack.wav",     S::drive, 500.0f,  70.0f, 10.0f,  55.0f, 0.4f,  6.0f },
    { 2, "",       "Top 05 Body.wav",      S::drive, 320.0f,  56.0f, 20.0f, 120.0f, 0.6f,  2.5f },
    { 2, "Hard",   "Hard 01 Slam.wav",     S::drive, 450.0f,  60.0f, 14.0f, 100.0f, 0.5f,  9.0f },
    { 2, "Hard",   "Hard 02 Clip.wav",     S::drive, 380.0f,  64.0f, 16.0f,  90.0f, 0.5f,  14.0f },
    { 2, "Hard",   "Hard 03 Rave.wav",     S::drive, 520.0f,  68.0f, 11.0f, 120.0f, 0.55f, 20.0f },

    { 3, "",       "Crunch 01 Growl.wav",  S::grit,   70.0f,  50.0f, 40.0f, 160.0f, 0.7f,  8.0f },
    { 3, "",       "Crunch 02 Buzz.wav",   S::grit,   80.0f,  55.0f, 30.0f, 130.0f, 0.6f,  6.0f },
    { 3, "",       "Crunch 03 Rumble.wav", S::grit,   60.0f,  46.0f, 50.0f, 220.0f, 0.9f,  10.0f },
    { 3, "",       "Crunch 04 Tape.wav",   S::grit,   75.0f,  52.0f, 35.0f, 180.0f, 0.8f,  12.0f },
    { 3, "",       "Crunch 05 Hum.wav",    S::grit,   65.0f,  48.0f, 45.0f, 200.0f, 0.9f,  16.0f },
    { 3, "Grit",   "Grit 01 Dirt.wav",     S::grit,   90.0f,  58.0f, 25.0f, 150.0f, 0.7f,  5.0f },
    { 3, "Grit",   "Grit 02 Fuzz.wav",     S::grit,   85.0f,  54.0f, 30.0f, 140.0f, 0.65f, 4.0f },
    { 3, "Grit",   "Grit 03 Rust.wav",     S::grit,   72.0f,  47.0f, 40.0f, 190.0f, 0.85f, 3.0f },

    { 4, "",       "Sub 01 Clean.wav",     S::sub,   160.0f,  55.0f, 30.0f, 140.0f, 0.6f,  0.0f },
    { 4, "",       "Sub 02 Drop.wav",      S::sub,   200.0f,  50.0f, 40.0f, 170.0f, 0.7f,  0.0f },
    { 4, "",       "Sub 03 Short.wav",     S::sub,   150.0f,  60.0f, 22.0f,  80.0f, 0.4f,  0.0f },
    { 4, "",       "Sub 04 Deep.wav",      S::sub,   130.0f,  46.0f, 45.0f, 220.0f, 0.9f,  0.0f },
    { 4, "",       "Sub 05 Round.wav",     S::sub,   120.0f,  54.0f, 32.0f, 130.0f, 0.6f,  0.0f },
    { 4, "Long",   "Long 01 Boom.wav",     S::sub,   140.0f,  47.0f, 55.0f, 330.0f, 1.3f,  0.0f },
    { 4, "Long",   "Long 02 Rumble.wav",   S::sub,   120.0f,  45.0f, 90.0f, 450.0f, 1.8f,  0.0f },
    { 4, "Long",   "Long 03 Swell.wav",    S::sub,   110.0f,  50.0f, 50.0f, 280.0f, 1.1f,  0.0f },
};
// clang-format on

/** A signal generator over time with the recipe's pitch drop and decay. */
struct Voice
{
    // Held by reference, so the recipe has to outlive the voice; renderTonal keeps both within one
    // call.
    const Recipe& r;
    // Position within the current cycle, in cycles rather than radians. Summed in double so that
    // thousands of small steps add little rounding error.
    double phase = 0.0;

    // The gap to endHz shrinks to about 37% with every dropMs. From 160 Hz to 55 Hz with a dropMs
    // of 30, the pitch after 30 ms is 55 + 105 * 0.368, about 94 Hz. dropMs must not be zero.
    float pitchAt (float t) const { return r.endHz + (r.startHz - r.endHz) * std::exp (-t * 1000.0f / r.dropMs); }
    float levelAt (float t) const { return std::exp (-t * 1000.0f / r.decayMs); }

    // Moves the phase by one sample's share of a cycle and returns it. Summing steps keeps the
    // wave continuous while the pitch falls; multiplying the current pitch by t would give a
    // different frequency. Call it once per sample, in time order.
    float advance (float t)
    {
        phase += (double) pitchAt (t) / sampleRate;
        // Dropping whole cycles leaves the sine unchanged, but the saw and square in renderTonal
        // need a phase that restarts with each cycle.
        phase -= std::floor (phase);
        return (float) phase;
    }
};

float ring (float t, float hz)
{
    return ringLevel * std::exp (-t * 1000.0f / ringDecayMs) * std::sin (twoPi * hz * t);
}

void renderTransient (const Recipe& r, juce::Random& random, float* out, int n)
{
    float lowpassed = 0.0f, previous = 0.0f;
    const bool isClick = r.sound == Sound::click;
    // For a click, character is a frequency in Hz and must stay out of the filter: a factor of 1 -
    // 2500 would make it diverge. For noise, a character of 0.3 keeps 0.7 of the previous output
    // in each new sample.
    const float smoothing = isClick ? 0.0f : 1.0f - r.character; // noise colour: higher character, brighter

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / (float) sampleRate;
        const float white = random.nextFloat() * 2.0f - 1.0f;
        lowpassed = smoothing * lowpassed + (1.0f - smoothing) * white;
        // The difference between neighbouring samples favours high frequencies, which gives the
        // click its edge.
        const float highpassed = white - previous;
        previous = white;
        const float burst = std::exp (-t * 1000.0f / r.decayMs);

        out[i] = isClick ? burst * (0.6f * highpassed + 0.8f * std::sin (twoPi * r.character * t)) : burst * lowpassed;
        // Added outside the burst's decay so that it outlasts it. With a decayMs of 2, the burst
        // is down to e^-10 after 20 ms, while the ring's envelope is still about 0.043.
        out[i] += ring (t, r.startHz);
    }
}

void renderTonal (const Recipe& r, juce::Random& random, float* out, int n)
{
    Voice voice{ r };
    float smoothed = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / (float) sampleRate;
        const float p = voice.advance (t);
        const float sine = std::sin (twoPi * p);
        float x = 0.0f;

        switch (r.sound)
        {
            // Doubling the angle of the same phase keeps the second harmonic locked to the
            // fundamental throughout the pitch drop.
            case Sound::body: x = sine + r.character * std::sin (2.0f * twoPi * p); break;
            case Sound::drive:
                // Dividing by tanh (character) maps an input of 1 back to 1, so a stronger drive
                // changes the shape more than the level.
                x = std::tanh (r.character * (sine + 0.3f * std::sin (2.0f * twoPi * p))) / std::tanh (r.character);
                // A one-pole lowpass, carried from sample to sample, softens the harmonics that
                // the saturation adds.
                smoothed += 0.35f * (x - smoothed);
                x = smoothed;
                break;
            case Sound::grit:
            {
                const float saw = 2.0f * p - 1.0f;
                const float square = p < 0.5f ? 1.0f : -1.0f;
                const float levels = std::exp2 (r.character);
                // Rounds to steps of 1 / levels. With character 3 there are 8 steps per unit: at p
                // = 0.25 the saw is -0.5 and the square 1, the mix 0.1, tanh (0.25) about 0.245,
                // times 8 about 1.96, rounded to 2, giving 0.25.
                x = std::round (std::tanh (2.5f * (0.6f * saw + 0.4f * square)) * levels) / levels;
                x += 0.02f * (random.nextFloat() * 2.0f - 1.0f);
                smoothed += 0.2f * (x - smoothed);
                x = smoothed;
                break;
            }
            // synthesize sends click and noise to renderTransient, so of these three only sub
            // arrives from there.
            case Sound::sub:
            case Sound::click:
            case Sound::noise: x = sine; break;
        }

        out[i] = x * voice.levelAt (t);
    }
}

/** A short fade in, and a half-cosine fade over the last quarter: the sample's length is where
    the kick ends, however slowly its decay would have let it ring on. */
void fadeEnds (float* out, int n)
{
    // 0.5 ms is 22 samples at 44100 Hz; a shorter buffer limits the fade to its own length.
    const int fadeIn = juce::jmin (n, (int) (fadeInMs * 0.001 * sampleRate));
    const int fadeOut = juce::jmax (1, (int) ((float) n * fadeOutShare));

    for (int i = 0; i < fadeIn; ++i)
        out[i] *= (float) i / (float) fadeIn;
    // Runs backwards from the end: the last sample gets gain 0, and the gain nears 1 as i
    // approaches fadeOut. The check against n covers an empty buffer, where fadeOut is still 1.
    for (int i = 0; i < fadeOut && i < n; ++i)
        out[n - 1 - i] *= 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / (float) fadeOut);
}

/** A recipe nudged by a few percent, so that each seed gives its own variation. */
Recipe varied (Recipe r, juce::Random& random)
{
    const auto nudge = [&random] (float value) { return value * (1.0f + jitter * (random.nextFloat() * 2.0f - 1.0f)); };
    // These four draws come before any rendering, in this order. Length and character stay as the
    // table gives them, so a seed never alters a sample's duration.
    r.startHz = nudge (r.startHz);
    r.endHz = nudge (r.endHz);
    r.dropMs = nudge (r.dropMs);
    r.decayMs = nudge (r.decayMs);
    return r;
}
} // namespace

const std::vector<Recipe>& recipes()
{
    return allRecipes;
}

// Returns copies in table order, so reordering a layer's rows renumbers its samples. A layer
// without rows gives an empty vector.
std::vector<Recipe> recipesOfLayer (int layer)
{
    std::vector<Recipe> ofLayer;
    for (const auto& r : allRecipes)
        if (r.layer == layer)
            ofLayer.push_back (r);
    return ofLayer;
}

// Because the file name feeds the seed, renaming a file in the table also changes its sound. The
// seed is widened to 64 bits before the multiplication, so the product cannot overflow.
juce::AudioBuffer<float> synthesize (const Recipe& recipe, juce::uint32 seed)
{
    // The file name tells the recipes apart, so each sample has its own noise and variation.
    juce::Random random ((juce::int64) seed * 1000003 + juce::String (recipe.fileName).hashCode());
    const auto r = varied (recipe, random);

    // Rounded, not truncated: 0.7f is stored slightly below 0.7, and truncating would give 30869
    // samples instead of 30870.
    const int n = (int) std::lround (r.seconds * sampleRate);
    juce::AudioBuffer<float> audio (1, n);
    auto* out = audio.getWritePointer (0);

    if (r.sound == Sound::click || r.sound == Sound::noise)
        renderTransient (r, random, out, n);
    else
        renderTonal (r, random, out, n);

    // Fades come before the peak is measured, since they may lower the loudest sample; the other
    // order could leave the result below peakLevel.
    fadeEnds (out, n);
    const float peak = audio.getMagnitude (0, 0, n);
    // A silent buffer has no peak to scale by and is returned as it is.
    if (peak > 0.0f)
        audio.applyGain (peakLevel / peak);
    return audio;
}

juce::File fileIn (const juce::File& library, const Recipe& recipe)
{
    auto folder = LibraryFolder::getLayerFolder (library, recipe.layer);
    // An empty folder string means the layer folder itself. The pointer is dereferenced, so it
    // must not be null.
    if (*recipe.folder != 0)
        folder = folder.getChildFile (recipe.folder);
    return folder.getChildFile (recipe.fileName);
}

// The rate passed on is the fixed kit rate, so the audio must have been made at that rate, as
// synthesize does.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    return FileReplacement::replaceWithWav (file, audio, sampleRate, bitsPerSample);
}
} // namespace StarterSamples
