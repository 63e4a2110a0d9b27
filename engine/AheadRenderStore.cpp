/*
 * Keeps a fixed array of sounds that one writing thread shares with the voices, handing each slot
 * over through its readers word. A slot starts owned and empty, is claimed, filled by the caller
 * and published, and returns to owned when eviction, releaseUnwanted or clear takes it. Voices add
 * one to the word before they look at a key and take it off again through release. Eviction and
 * releaseUnwanted swap 0 for owned before they free a sound, so either the voice or the renderer
 * gets the slot.
 */
#include "AheadRenderStore.h"

#include <cmath>

namespace
{
constexpr int owned = -1;
constexpr int numChannels = 2;

void freeSound (AheadRenderStore::Slot& slot)
{
    slot.audio = juce::AudioBuffer<float>();
    slot.frames = 0;
}
} // namespace

size_t AheadRenderStore::Slot::bytes() const noexcept
{
    return (size_t) audio.getNumChannels() * (size_t) audio.getNumSamples() * sizeof (float);
}

const AheadRenderStore::Slot* AheadRenderStore::acquire (const AheadRenderKey& key, std::uint64_t now) noexcept
{
    for (auto& slot : slots)
    {
        auto count = slot.readers.load (std::memory_order_acquire);

        // One try per slot: a failed exchange means the renderer took it or another voice joined.
        if (count == owned || !slot.readers.compare_exchange_strong (count, count + 1, std::memory_order_acq_rel))
            continue;

        if (slot.key == key)
        {
            slot.lastPlayed.store (now, std::memory_order_relaxed);
            return &slot;
        }

        // Another key: the count must be undone, or the slot would look played for good and could
        // not be reclaimed.
        release (slot);
    }

    return nullptr;
}

const AheadRenderStore::Slot* AheadRenderStore::acquireNearest (const AheadRenderKey& key, float maxSemitones, float maxPogo,
                                                                std::uint64_t now) noexcept
{
    // A hair over the bounds, so that a difference on a bound is reached in spite of rounding.
    constexpr float roundingAllowance = 1.0e-6f;
    Slot* nearest = nullptr;
    auto nearestDistance = 2.0f + roundingAllowance;

    for (auto& slot : slots)
    {
        auto count = slot.readers.load (std::memory_order_acquire);

        // A slot's key may only be read once counted in: the renderer may be writing it.
        if (count == owned || !slot.readers.compare_exchange_strong (count, count + 1, std::memory_order_acq_rel))
            continue;

        const auto pitchShare = std::abs (slot.key.semitones - key.semitones) / maxSemitones;
        // With a maxPogo of 0 nothing is divided: an equal Pogo costs 0, and any other gets a
        // share of 2, which is out of reach.
        const auto pogoShare =
            maxPogo > 0.0f ? std::abs (slot.key.pogo - key.pogo) / maxPogo : (slot.key.pogo == key.pogo ? 0.0f : 2.0f);
        const auto distance = pitchShare + pogoShare;
        const auto inReach = pitchShare <= 1.0f + roundingAllowance && pogoShare <= 1.0f + roundingAllowance;

        if (slot.key.differsOnlyInPitchAndPogo (key) && inReach && distance <= nearestDistance)
        {
            // The best slot so far stays counted in during the search, so the renderer cannot take
            // it. One that is nearer, or just as near, replaces it and ends the old hold.
            if (nearest != nullptr)
                release (*nearest);

            nearest = &slot;
            nearestDistance = distance;
        }
        else
        {
            release (slot);
        }
    }

    if (nearest != nullptr)
        nearest->lastPlayed.store (now, std::memory_order_relaxed);

    return nearest;
}

void AheadRenderStore::release (const Slot& slot) noexcept
{
    const_cast<Slot&> (slot).readers.fetch_sub (1, std::memory_order_acq_rel);
}

bool AheadRenderStore::holds (const AheadRenderKey& key) const noexcept
{
    for (const auto& slot : slots)
        if (slot.readers.load (std::memory_order_acquire) != owned && slot.key == key)
            return true;

    return false;
}

size_t AheadRenderStore::bytesInUse() const noexcept
{
    size_t total = 0;

    for (const auto& slot : slots)
        total += slot.bytes();

    return total;
}

AheadRenderStore::Slot* AheadRenderStore::emptySlot() noexcept
{
    // A claimed slot looks the same until it is published, so each claim must be published or
    // abandoned before the next one.
    for (auto& slot : slots)
        if (slot.readers.load (std::memory_order_acquire) == owned && slot.frames == 0)
            return &slot;

    return nullptr;
}

AheadRenderStore::Slot* AheadRenderStore::evictLeastWanted (int newRank, const Rank& rankOf) noexcept
{
    Slot* victim = nullptr;
    int victimRank = newRank;

    for (auto& slot : slots)
    {
        if (slot.readers.load (std::memory_order_acquire) != 0)
            continue;

        const auto rank = rankOf (slot.key);

        // Starting from newRank, only a strictly larger rank can go: for a new sound of rank 2,
        // ranks 3 and up qualify and another 2 stays. Between equal ranks, the one played longest
        // ago goes.
        if (rank > victimRank || (victim != nullptr && rank == victimRank && slot.lastPlayed.load() < victim->lastPlayed.load()))
        {
            victim = &slot;
            victimRank = rank;
        }
    }

    auto idle = 0;

    // A voice may have counted itself in since the check for 0. The exchange then fails and
    // nothing is freed.
    if (victim == nullptr || !victim->readers.compare_exchange_strong (idle, owned, std::memory_order_acq_rel))
        return nullptr;

    freeSound (*victim);
    return victim;
}

AheadRenderStore::Slot* AheadRenderStore::claim (int frames, int newRank, const Rank& rankOf)
{
    auto* slot = emptySlot();

    if (slot == nullptr)
        slot = evictLeastWanted (newRank, rankOf);

    if (slot == nullptr)
        return nullptr;

    const auto needed = (size_t) numChannels * (size_t) frames * sizeof (float);

    // Each turn frees one sound. If none can go, the slot found above is still owned with frames
    // at 0, so the next claim finds it through emptySlot.
    while (bytesInUse() + needed > memoryLimit.load())
        if (evictLeastWanted (newRank, rankOf) == nullptr)
            return nullptr;

    slot->audio.setSize (numChannels, frames);
    slot->frames = 0;
    slot->lastPlayed.store (0);
    return slot;
}

void AheadRenderStore::releaseUnwanted (const Rank& rankOf)
{
    for (auto& slot : slots)
    {
        auto idle = 0;

        if (slot.readers.load (std::memory_order_acquire) == idle && rankOf (slot.key) == unwantedRank
            && slot.readers.compare_exchange_strong (idle, owned, std::memory_order_acq_rel))
            freeSound (slot);
    }
}

void AheadRenderStore::abandon (Slot& slot)
{
    freeSound (slot);
}

void AheadRenderStore::publish (Slot& slot, const AheadRenderKey& key, int frames) noexcept
{
    slot.key = key;
    slot.frames = frames;
    // Must come last: a voice that counts itself in after this release store also sees the key,
    // frames and audio written before it.
    slot.readers.store (0, std::memory_order_release);
}

void AheadRenderStore::clear()
{
    for (auto& slot : slots)
    {
        slot.readers.store (owned);
        freeSound (slot);
    }
}
