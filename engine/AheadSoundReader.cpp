#include "AheadSoundReader.h"

#include <algorithm>
#include <cmath>

bool AheadSoundReader::canReach (float soundSemitones, float wantedSemitones) noexcept
{
    return std::abs (wantedSemitones - soundSemitones) <= maxVarispeedSemitones;
}

bool AheadSoundReader::canReachPogo (float soundPogo, float wantedPogo) noexcept
{
    // A hair over the bound, so that a wanted value on the bound is reached in spite of rounding.
    constexpr float roundingAllowance = 1.0e-6f;
    return std::abs (wantedPogo - soundPogo) <= maxPogoDifference + roundingAllowance;
}

AheadSoundReader::Warp AheadSoundReader::warpFor (float soundPogo, float wantedPogo, double spanFrames) noexcept
{
    // The warp powers are 4^-pogo (SourceReader); their ratio is the map's exponent.
    if (wantedPogo == soundPogo || spanFrames <= 1.0)
        return {};

    return { spanFrames, std::pow (4.0, (double) soundPogo - (double) wantedPogo) };
}

double AheadSoundReader::ratioFor (float semitones) noexcept
{
    return std::pow (2.0, (double) semitones / 12.0);
}

void AheadSoundReader::start (const juce::AudioBuffer<float>& sound, float soundSemitones, float wantedSemitones, int firstFrame,
                              Warp warp) noexcept
{
    renderedSemitones = soundSemitones;
    nextFrame = firstFrame;
    varispeed = false;
    warped = false;
    follow (sound, wantedSemitones, warp);
}

void AheadSoundReader::follow (const juce::AudioBuffer<float>& sound, float wantedSemitones, Warp warp) noexcept
{
    if (!warped && warp.exponent != 1.0)
    {
        // Once warped the reader stays so: the note keeps its place when the warp moves again.
        warped = true;
        noteFrame = nextFrame;
    }

    if (warped)
    {
        timeMap = warp;
        ratio = ratioFor (wantedSemitones - renderedSemitones);
        return;
    }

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

double AheadSoundReader::soundFrameAt (double frameOfNote) const noexcept
{
    const auto span = timeMap.spanFrames;

    if (timeMap.exponent == 1.0 || frameOfNote >= span)
        return frameOfNote;

    return span * std::pow (std::max (0.0, frameOfNote) / span, timeMap.exponent);
}

int AheadSoundReader::readWarped (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output,
                                  int maxFrames) noexcept
{
    const float* channels[] = { sound.getReadPointer (0), sound.getReadPointer (1) };
    const auto last = soundFrames - 1;
    int count = 0;

    for (; count < maxFrames; ++count)
    {
        const auto place = soundFrameAt (noteFrame);

        if (place >= (double) last)
            break;

        // 4-point Lagrange through the frames around the place; the sound is silence before it starts.
        const auto k = (int) std::floor (place);
        const auto t = (float) (place - k);
        const float weights[] = { -t * (t - 1.0f) * (t - 2.0f) / 6.0f, (t + 1.0f) * (t - 1.0f) * (t - 2.0f) / 2.0f,
                                  -(t + 1.0f) * t * (t - 2.0f) / 2.0f, (t + 1.0f) * t * (t - 1.0f) / 6.0f };

        for (int c = 0; c < 2; ++c)
        {
            float value = 0.0f;

            for (int j = 0; j < 4; ++j)
            {
                const auto frame = std::min (k - 1 + j, last);

                if (frame >= 0)
                    value += weights[j] * channels[c][frame];
            }

            output[c][count] = value;
        }

        noteFrame += ratio;
    }

    nextFrame = (int) soundFrameAt (noteFrame);
    return count;
}

int AheadSoundReader::read (const juce::AudioBuffer<float>& sound, int soundFrames, float* const* output, int maxFrames) noexcept
{
    if (warped)
        return readWarped (sound, soundFrames, output, maxFrames);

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
