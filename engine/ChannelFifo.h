#pragma once

#include <cstdint>
#include <vector>

/** A per-channel output queue of float samples with a read index per channel.

    Consumed samples are only discarded once more than compactThreshold of them have been read
    and they make up more than half of the array, so taking samples out is usually a plain copy.
    Storage grows on demand and is kept; reserve it in advance to keep the audio thread from
    allocating.
*/
class ChannelFifo
{
public:
    static constexpr int64_t compactThreshold = 8192;

    /** Sets the channel count: that many empty channels, read indices at 0. */
    void setNumChannels (int numChannels);

    /** Reserves storage for this many samples in every channel. */
    void reserve (int numSamples);

    /** Empties every channel and sets every read index to 0; keeps the storage. */
    void clear() noexcept;

    /** Appends samples to one channel. */
    void append (int channel, const float* samples, int numSamples);

    /** Frames waiting in channel 0 (0 when there are no channels). */
    [[nodiscard]] int framesAvailable() const noexcept;

    /** Frames waiting in the shortest channel (0 when there are no channels). */
    [[nodiscard]] int framesAvailableInAllChannels() const noexcept;

    /** Copies up to numFrames per channel out and advances the read indices.
        Returns the count copied from the last channel (0 with no channels). */
    int retrieve (float* const* output, int numFrames) noexcept;

    [[nodiscard]] int getNumChannels() const noexcept { return (int) channels.size(); }

private:
    struct Channel
    {
        std::vector<float> samples;
        int64_t readIndex = 0;

        [[nodiscard]] int64_t waiting() const noexcept { return (int64_t) samples.size() - readIndex; }
    };

    std::vector<Channel> channels;
};
