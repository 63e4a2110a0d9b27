/*
 * Edits change the staging copy and publish it whole; process and reset first take the newest
 * publish, so a block runs on one consistent set even while edits go on. The middle index in the
 * shared word, writeIndex and readIndex are always a permutation of 0, 1 and 2, which keeps the
 * two threads off each other's buffer. After taking settings, process updates the mix ramps, then
 * runs the slots piece by piece. prepare rewrites the state of both threads directly, so neither
 * edits nor audio may run beside it.
 */
#include "FxChain.h"

#include <algorithm>

#include "ChangeRamp.h"
#include "EffectFactory.h"
#include "EffectParamInfo.h"

namespace
{
// The shared word: bits 0-1 the middle buffer's index, bit 2 set while it holds a publish the
// audio thread has not taken, the publish count above.
constexpr uint64_t indexMask = 3;
constexpr uint64_t freshFlag = 4;
constexpr int countShift = 3;

// With index 1, fresh and count 5 this gives 1 + 4 + 40 = 45; 45 & 3 is 1, bit 2 is set and 45 >>
// 3 is 5. The index must stay below 4, or it would spill into the flag.
constexpr uint64_t pack (int index, bool fresh, uint64_t count) noexcept
{
    return (uint64_t) index | (fresh ? freshFlag : 0) | (count << countShift);
}

constexpr int indexOf (uint64_t word) noexcept
{
    return (int) (word & indexMask);
}
constexpr bool isFresh (uint64_t word) noexcept
{
    return (word & freshFlag) != 0;
}
constexpr uint64_t countOf (uint64_t word) noexcept
{
    return word >> countShift;
}
} // namespace

FxChain::FxChain() = default;
FxChain::~FxChain() = default;

void FxChain::prepare (double newSampleRate, int newMaxBlockSize, bool onlyTypesInUse)
{
    sampleRate = newSampleRate;
    maxBlockSize = std::max (1, newMaxBlockSize);

    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto& slot = instances[i];

        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto wanted = !onlyTypesInUse || staging.types[i] == type;
            // Assigning destroys any instance from an earlier prepare, so no audio state survives
            // it.
            slot[(size_t) type] = wanted ? createEffect (type) : nullptr;

            if (auto* effect = slot[(size_t) type].get())
                effect->prepare (sampleRate, maxBlockSize);
        }
    }

    // processPiece copies at most maxBlockSize samples here, so the audio thread never has to grow
    // these.
    for (auto& buffer : dry)
        buffer.assign ((size_t) maxBlockSize, 0.0f);

    for (auto& ramp : mixRamps)
        ramp.reset (sampleRate, changeRampSeconds);

    mixesAtRest = true;
    prepared = true;

    // A new rate or block size keeps the user's settings: the fresh instances take them at once.
    snapshots.fill (staging);
    // The three indices start distinct, and the word is not fresh because the settings are applied
    // directly below. publishCount is kept, so counts go on rising across a prepare.
    latest.store (pack (0, false, publishCount));
    writeIndex = 1;
    readIndex = 2;
    active = staging;
    applySettingsToInstances (active);
    lastAppliedCount = (int64_t) publishCount;
}

// Only the instance of each slot's current type is set; another one gets its parameters when
// settings that select it are taken.
void FxChain::applySettingsToInstances (const FxChainParams& settings) noexcept
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = settings.types[(size_t) slot];

        if (auto* effect = instance (slot, type))
            for (int j = 0; j < effectParameterCount (type); ++j)
                effect->setParameter (j, settings.params[(size_t) slot][(size_t) j]);
    }
}

// Null stands for an empty slot, a bad index or an instance that was not made; callers then skip
// the slot.
IEffect* FxChain::instance (int slot, int type) const noexcept
{
    if (!isValidSlot (slot) || !isEffect (type))
        return nullptr;

    return instances[(size_t) slot][(size_t) type].get();
}

void FxChain::makeInstancesInUse()
{
    // The audio thread reads an instance only for a type of settings it has taken from the
    // triple buffer, so an instance made here before the publish that first uses it is never
    // read while it is made.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto type = staging.types[i];
        // The limit keeps the index inside the array for an empty slot too; the isEffect test
        // below then leaves that entry alone.
        auto& effect = instances[i][(size_t) juce::jlimit (0, numEffectTypes - 1, type)];

        if (isEffect (type) && effect == nullptr)
        {
            auto made = createEffect (type);

            if (made != nullptr)
            {
                made->prepare (sampleRate, maxBlockSize);

                for (int j = 0; j < effectParameterCount (type); ++j)
                    made->setParameter (j, staging.params[i][(size_t) j]);
            }

            effect = std::move (made);
        }
    }
}

void FxChain::publish()
{
    // Before prepare the rate and block size are only defaults, and prepare makes the instances
    // itself. This has to precede the exchange, which lets the audio thread see the new type.
    if (makingOnPublish && prepared)
        makeInstancesInUse();

    snapshots[(size_t) writeIndex] = staging;
    // Release makes the snapshot and new instances visible to the audio thread; acquire ensures it
    // has finished with the buffer handed back. If the previous publish was never taken, its
    // buffer returns here and is overwritten, so only the newest settings count.
    const auto previous = latest.exchange (pack (writeIndex, true, ++publishCount), std::memory_order_acq_rel);
    writeIndex = indexOf (previous);
}

void FxChain::takeLatestSettings() noexcept
{
    auto word = latest.load (std::memory_order_acquire);

    while (isFresh (word))
    {
        // A failed exchange reloads word, so a publish that slips in between is the one taken on
        // the next pass.
        if (!latest.compare_exchange_weak (word, pack (readIndex, false, countOf (word)), std::memory_order_acq_rel))
            continue;

        readIndex = indexOf (word);
        const auto& next = snapshots[(size_t) readIndex];

        // The comparison needs the old active set, so it comes before the assignment below. Only
        // slots with a new type are reset; the others keep their tails through a parameter change.
        for (int slot = 0; slot < numSlots; ++slot)
            if (next.types[(size_t) slot] != active.types[(size_t) slot])
                if (auto* effect = instance (slot, next.types[(size_t) slot]))
                    effect->reset();

        applySettingsToInstances (next);
        active = next;
        lastAppliedCount = (int64_t) countOf (word);
        return;
    }
}

void FxChain::followMixes() noexcept
{
    for (size_t slot = 0; slot < mixRamps.size(); ++slot)
    {
        auto& ramp = mixRamps[slot];
        const auto mix = active.mix[slot];

        // A slot that does not run has nothing to ramp from when it runs again.
        if (mixesAtRest || !active.enabled[slot] || instance ((int) slot, active.types[slot]) == nullptr)
            ramp.setCurrentAndTargetValue (mix);
        else
            ramp.setTargetValue (mix);
    }

    // The flag lasts for one process call; from the next one on, mix changes ramp.
    mixesAtRest = false;
}

void FxChain::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    takeLatestSettings();
    followMixes();

    // With a prepared size of 512, a block of 1200 runs as pieces of 512, 512 and 176.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = std::min (maxBlockSize, numSamples - start);
        float* piece[2] = {};
        const auto count = std::min (numChannels, 2);

        for (int c = 0; c < count; ++c)
            piece[c] = channels[c] + start;

        processPiece (piece, count, length);
    }
}

void FxChain::reset() noexcept
{
    // Taking pending settings first means the effects cleared are those now selected, not those of
    // an older set.
    takeLatestSettings();

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* effect = instance (slot, active.types[(size_t) slot]))
            effect->reset();

    mixesAtRest = true;
}

void FxChain::blend (const float* dryChannel, float* wetChannel, float mix, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        wetChannel[i] = (1.0f - mix) * dryChannel[i] + mix * wetChannel[i];
}

void FxChain::processPiece (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto type = active.types[(size_t) slot];
        auto* effect = instance (slot, type);

        // A skipped slot passes the audio on unchanged, and its effect keeps its state until it
        // runs again.
        if (effect == nullptr || !active.enabled[(size_t) slot])
            continue;

        auto& ramp = mixRamps[(size_t) slot];
        // Read before the loop below advances the ramp, so one piece uses one path throughout.
        const auto moving = ramp.isSmoothing();
        const auto mix = ramp.getTargetValue();

        if (!moving && mix >= fullyWetMix)
        {
            effect->process (channels, numChannels, numSamples);
            continue;
        }

        // The effect overwrites its input, so the dry signal must be saved first.
        for (int c = 0; c < numChannels; ++c)
            std::copy (channels[c], channels[c] + numSamples, dry[(size_t) c].begin());

        effect->process (channels, numChannels, numSamples);

        if (!moving)
        {
            for (int c = 0; c < numChannels; ++c)
                blend (dry[(size_t) c].data(), channels[c], mix, numSamples);

            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // One step per sample, outside the channel loop, gives both channels the same mix and
            // keeps the ramp its full length.
            const auto now = ramp.getNextValue();

            for (int c = 0; c < numChannels; ++c)
                channels[c][i] = (1.0f - now) * dry[(size_t) c][(size_t) i] + now * channels[c][i];
        }
    }
}

void FxChain::setSlotType (int slot, int type)
{
    if (!isValidSlot (slot))
        return;

    const auto i = (size_t) slot;
    staging.types[i] = type;

    for (int j = 0; j < maxEffectParameters; ++j)
        staging.params[i][(size_t) j] = getEffectParamInfo (type, j).defaultFloat();

    staging.enabled[i] = true;

    // A mix at the minimum would leave the newly chosen effect inaudible, so it returns to the
    // default; any higher mix is kept.
    if (staging.mix[i] <= EffectParamTable::slotMix.minimumFloat())
        staging.mix[i] = EffectParamTable::slotMix.defaultFloat();

    publish();
}

void FxChain::setSlotEnabled (int slot, bool enabled)
{
    if (!isValidSlot (slot))
        return;

    staging.enabled[(size_t) slot] = enabled;
    publish();
}

void FxChain::setSlotMix (int slot, float mix)
{
    if (!isValidSlot (slot))
        return;

    staging.mix[(size_t) slot] = EffectParamTable::slotMix.clamp (mix);
    publish();
}

void FxChain::setSlotParameter (int slot, int index, float value)
{
    if (!isValidSlot (slot) || index < 0 || index >= maxEffectParameters)
        return;

    // Stored as given; the effect clamps its own copy when the settings are applied.
    staging.params[(size_t) slot][(size_t) index] = value;
    publish();
}

float FxChain::getSlotParameter (int slot, int index) const noexcept
{
    if (!isValidSlot (slot) || index < 0 || index >= maxEffectParameters)
        return 0.0f;

    return staging.params[(size_t) slot][(size_t) index];
}

// Exchanges two slots rather than shifting those between: from 0 to 3 leaves 1 and 2 in place. The
// instances stay put, so a slot whose type changes starts with a reset effect. The single publish
// keeps a half-done swap from being heard.
void FxChain::moveSlot (int from, int to)
{
    if (!isValidSlot (to) || !isValidSlot (from) || from == to)
        return;

    const auto a = (size_t) from, b = (size_t) to;
    std::swap (staging.types[a], staging.types[b]);
    std::swap (staging.enabled[a], staging.enabled[b]);
    std::swap (staging.mix[a], staging.mix[b]);
    std::swap (staging.params[a], staging.params[b]);
    publish();
}

void FxChain::load (const FxChainParams& settings)
{
    staging = settings;
    publish();
}

void FxChain::clear()
{
    load ({});
}
