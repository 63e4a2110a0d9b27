#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "LayerVoice.h"
#include "pitch/IPitchEngine.h"
#include "pitch/PitchEngineType.h"

/** Hands prepared pitch engines to a layer's voices and takes back the ones they no longer need,
    so that an engine is made and freed off the audio thread.

    A mailbox of atomic pointers: per engine type, one slot per voice that a maker (the message
    thread or the render-ahead thread, one at a time) fills with a prepared engine; the audio
    thread takes one by exchanging the slot for nothing. Engines the voices give up go into a
    second row of slots, which the maker empties and frees. Whoever exchanges a pointer out owns
    it, so a maker may take back an offer the voices no longer want. The audio thread also counts
    per type how many voices hold one, for the maker to see how many are still wanted. */
class EngineHandover
{
public:
    static constexpr int voicesPerLayer = 2;
    static constexpr int returnSlots = 8;

    EngineHandover() = default;
    ~EngineHandover();

    /** Maker: frees what the voices gave back, then offers as many prepared engines of a type as
        the layer's voices lack: one per voice while the layer can sound (it holds a sample), none
        otherwise. Both voices can sound: a note that interrupts another fades the old one out on
        its own engine. */
    void provide (bool canSound, int engineType, double sampleRate);

    /** Audio thread, at the start of a block: each voice takes an offered engine of the type when
        it lacks one and gives back its engines of other types once it holds one of that type (or
        the layer cannot sound) and does not sound through them; then counts what they hold. */
    void exchange (std::array<LayerVoice*, voicesPerLayer> voices, bool canSound, int engineType) noexcept;

    /** Maker: offers a prepared engine of a type; false (and the engine freed) when the type's
        slots are full. */
    bool offer (int engineType, std::unique_ptr<IPitchEngine> engine);

    /** Maker: how many engines of a type wait in the slots. */
    [[nodiscard]] int offered (int engineType) const noexcept;

    /** Maker: takes back and frees the offers beyond keepCount of keepType and every offer of
        another type. */
    void withdrawOffersBeyond (int keepType, int keepCount);

    /** Maker: frees the engines the voices gave back. */
    void freeReturned();

    /** Only while no block runs: frees every engine in the slots and forgets the counts. */
    void clear();

    /** Audio thread: an offered engine of a type, or nullptr. */
    [[nodiscard]] std::unique_ptr<IPitchEngine> take (int engineType) noexcept;

    /** Audio thread: gives an engine back into a free return slot and leaves engine empty; keeps it
        where it is when every slot is full. */
    void giveBack (std::unique_ptr<IPitchEngine>& engine) noexcept;

    /** Audio thread: how many voices hold an engine of each type now. */
    void setVoicesHolding (int engineType, int count) noexcept;

    /** Maker: how many voices held an engine of a type at the last block. */
    [[nodiscard]] int voicesHolding (int engineType) const noexcept;

private:
    using Slot = std::atomic<IPitchEngine*>;

    std::array<std::array<Slot, voicesPerLayer>, numPitchEngineTypes> incoming{};
    std::array<Slot, returnSlots> returned{};
    std::array<std::atomic<int>, numPitchEngineTypes> holding{};

    static void freeSlot (Slot& slot);
};
