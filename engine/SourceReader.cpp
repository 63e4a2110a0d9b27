/*
 * Renders a voice's stretch of a sample at the host rate, with positions counted in fractional
 * file frames. For each output frame read() interpolates, adds one step to the voice's progress
 * and derives the next position, straight or along a power curve. At the end it marks the voice as
 * ended, and later reads give silence and count down its flush.
 */
#include "SourceReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pogoThreshold = 0.000001f;

// Position 2.25 gives three quarters of frame 2 and one quarter of frame 3. Frame k + 1 must
// exist, so k stops at length - 2.
float interpolate (const float* data, int length, double position) noexcept
{
    const auto k = (int) position;

    if (k < 0 || k > length - 2)
        return 0.0f;

    const auto fraction = (float) (position - k);
    return data[k] + (data[k + 1] - data[k]) * fraction;
}
} // namespace

// An end of 500 ms in a 44100 Hz file is frame 22050; at a 48000 Hz host each output frame moves
// 0.91875 file frames. The sample is held by reference and must outlive the reader.
SourceReader::SourceReader (const LayerSample& s, double endMs, double hostRate, float pogoAmount) noexcept :
    sample (s), end (endMs / 1000.0 * s.fileRate), stepPerFrame (s.fileRate / hostRate), pogo (pogoAmount)
{
}

// Zero stands for no warp. A pogo of 0.5 gives power 0.5 and -0.5 gives power 2; a span of 1 or
// less is never warped, which also keeps the divisions by span sound.
double SourceReader::warpPower (double span) const noexcept
{
    const auto warp = std::abs (pogo) > pogoThreshold && span > 1.0;
    return warp ? std::pow (4.0, (double) -pogo) : 0.0;
}

double SourceReader::positionAt (double startPosition, double progress) const noexcept
{
    const auto span = end - startPosition;
    const auto power = warpPower (span);

    if (power == 0.0)
        return startPosition + progress;

    // With start 0, span 1000 and power 0.5, progress 250 reads at 500. Progress 0 and 1000 still
    // map to the start and the end.
    return startPosition + span * std::pow (std::clamp (progress / span, 0.0, 1.0), power);
}

// Stopping at the sample's last frame leaves interpolate() a following frame to read.
bool SourceReader::isPastEnd (double position) const noexcept
{
    return position >= end - 1.0 || position >= sample.length() - 1;
}

void SourceReader::read (LayerVoice& voice, float* left, float* right, int count) const noexcept
{
    if (voice.sourceEnded)
    {
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);

        // The read that meets the end does not count; the last subtraction may go below zero.
        if (voice.flushRemaining > 0)
            voice.flushRemaining -= count;

        return;
    }

    const auto span = end - voice.startPosition;
    const auto power = warpPower (span);
    const auto length = sample.length();
    const auto numChannels = sample.audio.getNumChannels();
    const float* leftData = numChannels > 0 ? sample.audio.getReadPointer (0) : nullptr;
    const float* rightData = numChannels > 1 ? sample.audio.getReadPointer (1) : nullptr;
    double position = voice.position;

    for (int i = 0; i < count; ++i)
    {
        if (isPastEnd (position))
        {
            voice.sourceEnded = true;
            std::fill (left + i, left + count, 0.0f);
            std::fill (right + i, right + count, 0.0f);
            break;
        }

        left[i] = leftData != nullptr ? interpolate (leftData, length, position) : 0.0f;
        // A mono file plays on both sides; channels after the second are not read.
        right[i] = rightData != nullptr ? interpolate (rightData, length, position) : left[i];

        // Counted without a warp too, so a warp that sets in mid-note knows how far the voice has
        // travelled.
        voice.progress += stepPerFrame;
        position = power != 0.0 ? voice.startPosition + span * std::pow (std::clamp (voice.progress / span, 0.0, 1.0), power)
                                : position + stepPerFrame;
    }

    voice.position = position;
}
