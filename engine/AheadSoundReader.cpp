#include "AheadSoundReader.h"

#include <algorithm>
#include <cmath>

bool AheadSoundReader::canReach (float soundSemitones, float wantedSemitones) noexcept
{
    return std::abs (wantedSemitones - soundSemitones) <= maxVarispeedSemitones;
}

double AheadSoundReader::ratioFor (float semitones) noexcept
{
    return std::pow (2.0, (double) semitones / 12.0);
}

void AheadSoundReader::start (const juce::AudioBuffer<float>& sound, float soundSemitones, float wantedSemitones,
                              int firstFrame) noexcept
{
    renderedSemitones = soundSemitones;
    nextFrame = firstFrame;
    varispeed = false;
    follow (sound, wantedSemitones);
}

void AheadSoundReader::follow (const juce::AudioBuffer<float>& sound, float wantedSemitones) noexcept
{
    if (!varispeed && wantedSemitones == renderedSemitones)
        return;

    if (!varispeed)
        beginVarispeed (sound);

    ratio = ratioFor (wantedSemitones - renderedSemitones);
}

void AheadSoundReader::beginVarispeed (const juce::AudioBuffer<float>& sound) noexcept
{
    // The interpolators value the middle of the frames they hold, latencyFrames behind the newest:
    // they take in the frames around the reader's place so that their next output stands there.
    // Before its first frame a sound is silence, as their empty history has it.
    varispeed = true;
    const auto first = std::max (0, nextFrame - latencyFrames);
    const auto count = std::min (nextFrame + latencyFrames, sound.getNumSamples()) - first;
    float discarded[2 * latencyFrames];

    for (int c = 0; c < 2; ++c)
    {
        interpolators[(size_t) c].reset();

        if (count > 0)
            interpolators[(size_t) c].process (1.0, sound.getReadPointer (c, first), discarded, count);
    }
}

int AheadSoundReader::read (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output, int maxFrames) noexcept
{
    if (!varispeed)
    {
        const auto count = std::max (0, std::min (maxFrames, soundFrames - nextFrame));

        if (count == 0)
            return 0;

        for (int c = 0; c < 2; ++c)
            std::copy_n (sound.getReadPointer (c, nextFrame), count, output[c]);

        nextFrame += count;
        return count;
    }

    const auto taken = nextFrame + latencyFrames;
    const auto remaining = soundFrames - taken;
    const auto count = std::max (0, std::min (maxFrames, (int) ((double) remaining / ratio)));

    if (count == 0)
        return 0;

    int used = 0;

    for (int c = 0; c < 2; ++c)
        used = interpolators[(size_t) c].process (ratio, sound.getReadPointer (c, taken), output[c], count, remaining, 0);

    nextFrame += used;
    return count;
}
