/*
 * Passes pitch engines between a maker thread and the audio thread through atomic pointers,
 * without locks. provide frees returned engines, then matches the offers to the counts the last
 * exchange published; exchange moves offers into voices, gives back engines they no longer need
 * and publishes new counts. An engine in a slot belongs to the slot until one side exchanges it
 * out.
 */
#include "EngineHandover.h"

#include <algorithm>

#include "pitch/PitchEngineSet.h"

EngineHandover::~EngineHandover()
{
    clear();
}

void EngineHandover::provide (bool canSound, int engineType, double sampleRate)
{
    freeReturned();

    const auto type = juce::jlimit (0, numPitchEngineTypes - 1, engineType);
    // The count dates from the last exchange, so an engine taken since may be made once more; the
    // next call withdraws such a surplus.
    const auto missing = std::max (0, (canSound ? voicesPerLayer : 0) - voicesHolding (type));
    withdrawOffersBeyond (type, missing);

    for (auto waiting = offered (type); waiting < missing; ++waiting)
    {
        auto engine = PitchEngineSet::makeEngine (type);
        // Prepared before it is offered, since the audio thread may take it as soon as it stands
        // in a slot.
        engine->prepare (sampleRate, 2);
        offer (type, std::move (engine));
    }
}

void EngineHandover::exchange (std::array<LayerVoice*, voicesPerLayer> voices, bool canSound, int engineType) noexcept
{
    const auto type = juce::jlimit (0, numPitchEngineTypes - 1, engineType);
    std::array<int, numPitchEngineTypes> counts{};

    for (auto* voice : voices)
    {
        auto& set = voice->engines;

        if (canSound && set.engines[(size_t) type] == nullptr)
            set.engines[(size_t) type] = take (type);

        // Until the wanted engine is there, a note plays through the one the voice holds.
        const auto replaced = !canSound || set.engines[(size_t) type] != nullptr;

        for (int other = 0; other < numPitchEngineTypes; ++other)
        {
            auto& engine = set.engines[(size_t) other];
            // An engine still sounding stays with its voice; a later exchange gives it back once
            // the voice is inactive or plays through another type.
            const auto soundsThrough = voice->active && set.currentType == other;

            // When the layer cannot sound, -1 matches no type, so engines of every type go back.
            if (engine != nullptr && other != (canSound ? type : -1) && replaced && !soundsThrough)
                giveBack (engine);

            // Counted after giveBack, so an engine kept because the return slots were full is
            // still included.
            counts[(size_t) other] += engine != nullptr ? 1 : 0;
        }
    }

    for (int other = 0; other < numPitchEngineTypes; ++other)
        setVoicesHolding (other, counts[(size_t) other]);
}

void EngineHandover::freeSlot (Slot& slot)
{
    // If the audio thread emptied the slot first, the exchange yields null and delete does
    // nothing.
    delete slot.exchange (nullptr, std::memory_order_acq_rel);
}

bool EngineHandover::offer (int engineType, std::unique_ptr<IPitchEngine> engine)
{
    if (!juce::isPositiveAndBelow (engineType, numPitchEngineTypes) || engine == nullptr)
        return false;

    for (auto& slot : incoming[(size_t) engineType])
    {
        // Set anew for each slot: a failed compare writes the slot's pointer into it, and reusing
        // that could match an occupied slot and overwrite its engine.
        IPitchEngine* empty = nullptr;

        if (slot.compare_exchange_strong (empty, engine.get(), std::memory_order_acq_rel))
        {
            // Ownership is let go only after the slot has the pointer; when no slot is free, the
            // unique_ptr frees the engine on return.
            engine.release();
            return true;
        }
    }

    return false;
}

int EngineHandover::offered (int engineType) const noexcept
{
    if (!juce::isPositiveAndBelow (engineType, numPitchEngineTypes))
        return 0;

    int count = 0;

    for (const auto& slot : incoming[(size_t) engineType])
        count += slot.load (std::memory_order_acquire) != nullptr ? 1 : 0;

    return count;
}

void EngineHandover::withdrawOffersBeyond (int keepType, int keepCount)
{
    for (int type = 0; type < numPitchEngineTypes; ++type)
    {
        int kept = 0;

        for (auto& slot : incoming[(size_t) type])
        {
            if (slot.load (std::memory_order_acquire) == nullptr)
                continue;

            // With a keepCount of 1 and two engines of keepType waiting, the first stays and the
            // second is freed.
            if (type == keepType && kept < keepCount)
                ++kept;
            else
                freeSlot (slot);
        }
    }
}

void EngineHandover::freeReturned()
{
    for (auto& slot : returned)
        if (slot.load (std::memory_order_acquire) != nullptr)
            freeSlot (slot);
}

void EngineHandover::clear()
{
    for (auto& type : incoming)
        for (auto& slot : type)
            freeSlot (slot);

    for (auto& slot : returned)
        freeSlot (slot);

    for (auto& count : holding)
        count.store (0);
}

std::unique_ptr<IPitchEngine> EngineHandover::take (int engineType) noexcept
{
    if (!juce::isPositiveAndBelow (engineType, numPitchEngineTypes))
        return nullptr;

    for (auto& slot : incoming[(size_t) engineType])
        if (auto* engine = slot.exchange (nullptr, std::memory_order_acq_rel))
            return std::unique_ptr<IPitchEngine> (engine);

    return nullptr;
}

// Nothing is freed here: if all return slots are taken, the engine stays with the caller, and a
// later exchange can try again.
void EngineHandover::giveBack (std::unique_ptr<IPitchEngine>& engine) noexcept
{
    for (auto& slot : returned)
    {
        IPitchEngine* empty = nullptr;

        if (slot.compare_exchange_strong (empty, engine.get(), std::memory_order_acq_rel))
        {
            engine.release();
            return;
        }
    }
}

void EngineHandover::setVoicesHolding (int engineType, int count) noexcept
{
    holding[(size_t) engineType].store (count, std::memory_order_release);
}

int EngineHandover::voicesHolding (int engineType) const noexcept
{
    return juce::isPositiveAndBelow (engineType, numPitchEngineTypes)
               ? holding[(size_t) engineType].load (std::memory_order_acquire)
               : 0;
}
