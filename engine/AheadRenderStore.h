#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>

#include "AheadRenderKey.h"

/** A layer's engine output rendered ahead: a few whole sounds, each under the key it was rendered
    for, in at most maxBytes of memory.

    The background renderer is the only writer; the audio thread only reads, and never locks,
    allocates or waits. Each slot has one atomic word: -1 while the renderer owns it (empty or
    being written), otherwise how many voices are playing it. A voice takes a ready slot by
    counting itself in, and the renderer reclaims only a slot no voice plays, so a sound is never
    changed or freed under a voice. */
class AheadRenderStore
{
public:
    static constexpr int numSlots = 12;
    static constexpr size_t defaultMemoryLimit = (size_t) 12 * 1024 * 1024;

    struct Slot
    {
        std::atomic<int> readers{ -1 };
        std::atomic<std::uint64_t> lastPlayed{ 0 };
        AheadRenderKey key;
        juce::AudioBuffer<float> audio; // two channels
        int frames = 0;

        [[nodiscard]] size_t bytes() const noexcept;
    };

    /** Audio thread: the ready sound for a key, counted as played at the given moment and held
        until release; nullptr when there is none. */
    [[nodiscard]] const Slot* acquire (const AheadRenderKey& key, std::uint64_t now) noexcept;

    /** Audio thread: of the ready sounds whose keys differ from key only in pitch, by at most
        maxSemitones, and Pogo, by at most maxPogo, the nearest (each difference counted as a share
        of its bound), counted as played and held until release; nullptr when there is none. */
    [[nodiscard]] const Slot* acquireNearest (const AheadRenderKey& key, float maxSemitones, float maxPogo,
                                              std::uint64_t now) noexcept;

    /** Audio thread: lets go of a sound taken with acquire. */
    static void release (const Slot& slot) noexcept;

    /** Renderer: whether a ready sound for the key is held. */
    [[nodiscard]] bool holds (const AheadRenderKey& key) const noexcept;

    /** How much a sound is wanted: 0 most, larger less, unwantedRank not at all. */
    using Rank = std::function<int (const AheadRenderKey&)>;
    static constexpr int unwantedRank = 1 << 30;

    /** Renderer: a slot to render a sound of up to frames frames into, for a sound of rank
        newRank, its room made and its old sound gone; nullptr when no room can be made. Room
        comes from empty slots first, then from sounds no voice plays that are wanted less than
        the new one: those not wanted at all, least recently played first, then the least wanted. */
    Slot* claim (int frames, int newRank, const Rank& rankOf);

    /** Renderer: frees the sounds that no voice plays and that are not wanted at all, so that a
        store holds only what the kick of the moment may play. */
    void releaseUnwanted (const Rank& rankOf);

    /** Renderer: gives a claimed slot up, empty. */
    static void abandon (Slot& slot);

    /** Renderer: makes a claimed slot's sound ready for its key. */
    static void publish (Slot& slot, const AheadRenderKey& key, int frames) noexcept;

    /** Renderer: memory held by all sounds. */
    [[nodiscard]] size_t bytesInUse() const noexcept;

    /** The most memory the sounds may hold together; a lower limit applies from the next sound. */
    void setMemoryLimit (size_t bytes) noexcept { memoryLimit.store (bytes); }
    [[nodiscard]] size_t getMemoryLimit() const noexcept { return memoryLimit.load(); }

    /** Renderer, while no voice plays: forgets every sound and frees its memory. */
    void clear();

private:
    [[nodiscard]] Slot* emptySlot() noexcept;
    Slot* evictLeastWanted (int newRank, const Rank& rankOf) noexcept;

    std::array<Slot, numSlots> slots;
    std::atomic<size_t> memoryLimit{ defaultMemoryLimit };
};
