/*
 * Counts the struct plus channels times frames of float audio for each sample whose insertion into
 * counted succeeds.
 */
#include "Kick.h"

std::size_t Kick::bytesHeld (std::unordered_set<const LayerSample*>& counted) const
{
    auto bytes = sizeof (Kick);

    for (const auto& layer : layers)
        if (layer.sample != nullptr && counted.insert (layer.sample.get()).second)
            bytes += (std::size_t) layer.sample->audio.getNumChannels() * (std::size_t) layer.sample->length() * sizeof (float);

    return bytes;
}
