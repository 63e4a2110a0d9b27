/*
 * Queues samples per channel: append adds at the end, retrieve copies from the read index onwards,
 * and the stretch between the two is what waits. Channels fill independently, so their waiting
 * counts can differ.
 */
#include "ChannelFifo.h"

#include <algorithm>
#include <cstring>

void ChannelFifo::setNumChannels (int numChannels)
{
    channels.assign ((size_t) std::max (0, numChannels), Channel{});
}

// Reaches only channels that already exist, so call it after setNumChannels.
void ChannelFifo::reserve (int numSamples)
{
    for (auto& channel : channels)
        channel.samples.reserve ((size_t) std::max (0, numSamples));
}

void ChannelFifo::clear() noexcept
{
    for (auto& channel : channels)
    {
        channel.samples.clear();
        channel.readIndex = 0;
    }
}

void ChannelFifo::append (int channel, const float* samples, int numSamples)
{
    if (channel < 0 || channel >= getNumChannels() || numSamples < 1)
        return;

    auto& target = channels[(size_t) channel].samples;
    target.insert (target.end(), samples, samples + numSamples);
}

int ChannelFifo::framesAvailable() const noexcept
{
    return channels.empty() ? 0 : (int) channels.front().waiting();
}

int ChannelFifo::framesAvailableInAllChannels() const noexcept
{
    if (channels.empty())
        return 0;

    int64_t smallest = channels.front().waiting();

    for (const auto& channel : channels)
        smallest = std::min (smallest, channel.waiting());

    return (int) smallest;
}

int ChannelFifo::retrieve (float* const* output, int numFrames) noexcept
{
    int copied = 0;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& channel = channels[c];
        // Each channel gives what it has, up to numFrames; the rest of its output buffer is left
        // untouched.
        const auto count = (int) std::min<int64_t> (channel.waiting(), std::max (0, numFrames));

        if (count > 0)
        {
            std::memcpy (output[c], channel.samples.data() + channel.readIndex, sizeof (float) * (size_t) count);
            channel.readIndex += count;
        }

        // Erasing moves the unread rest to the front, so it waits until that rest is shorter than
        // the part dropped: with 9000 read of 17000, 17000 < 18000 and 8000 samples move.
        if (channel.readIndex > compactThreshold && (int64_t) channel.samples.size() < 2 * channel.readIndex)
        {
            channel.samples.erase (channel.samples.begin(), channel.samples.begin() + (std::ptrdiff_t) channel.readIndex);
            channel.readIndex = 0;
        }

        copied = count;
    }

    return copied;
}
