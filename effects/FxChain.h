#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "EffectParamInfo.h"
#include "FxChainParams.h"
#include "IEffect.h"

/** A chain of five effect slots, edited on the message thread and run on the audio thread.

    Each slot keeps a prepared instance of every effect type, so switching a slot's type on the
    audio thread only selects and resets another instance. Settings cross to the audio thread
    through a lock-free triple buffer: the message thread fills its back buffer and exchanges it
    for the shared middle one; the audio thread, at the start of a block, exchanges its front
    buffer for the middle one when that holds a newer publish. The only shared value is one
    atomic word with the middle buffer's index, a fresh flag and the publish count.

    A slot's dry/wet mix follows its setting in a straight ramp of changeRampSeconds, sample by
    sample; after prepare, reset or skipMixRamps the next block takes the mixes as they stand.
*/
class FxChain
{
public:
    static constexpr int numSlots = FxChainParams::numSlots;
    static constexpr float fullyWetMix = 0.999f;

    FxChain();
    ~FxChain();

    /** Creates every instance for a sample rate and block size and gives them the chain's
        settings, which stay as they were. Only while no audio runs. With onlyTypesInUse, only
        the instances the settings use now are made: for a chain that renders offline with
        settings that no longer change (a slot switched to another type afterwards is silent). */
    void prepare (double sampleRate, int maxBlockSize, bool onlyTypesInUse = false);

    /** Message thread, before prepare: with onlyTypesInUse, every publish first makes and
        prepares the instances its settings use and the chain lacks, so that a chain holds the
        effects it has held since prepare and no others, and the audio thread still only selects
        and resets. */
    void makeInstancesOnFirstNeed (bool shouldMake) noexcept { makingOnPublish = shouldMake; }

    /** Audio thread: runs the enabled slots in order over the channels, in place. Blocks longer
        than the prepared size are processed in pieces. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Audio thread: clears the audio state of the effect each slot uses (filter memories,
        envelopes, delay lines), so that a sound starts as it would on a fresh chain. */
    void reset() noexcept;

    /** Audio thread: the next block takes every slot's mix as it stands, without a ramp: for a
        sound that starts from rest. */
    void skipMixRamps() noexcept { mixesAtRest = true; }

    /** Message thread: the settings being edited, as last published. */
    [[nodiscard]] const FxChainParams& getStaging() const noexcept { return staging; }
    [[nodiscard]] FxSlotParams getSlot (int slot) const noexcept { return FxSlotParams::of (staging, slot); }

    /** Message thread edits; each publishes the result. */
    void setSlotType (int slot, int type);
    void setSlotEnabled (int slot, bool enabled);
    void setSlotMix (int slot, float mix);
    void setSlotParameter (int slot, int index, float value);

    /** Message thread: sets a named parameter of a slot that holds its effect type; a slot of
        another type is left alone. */
    template <typename Param, typename = std::enable_if_t<std::is_enum_v<Param>>>
    void setSlotParameter (int slot, Param param, float value)
    {
        if (isValidSlot (slot) && staging.types[(size_t) slot] == effectTypeOf (param))
            setSlotParameter (slot, effectParamIndex (param), value);
    }

    /** Message thread: a slot's stored parameter at an index (0 for a slot or index out of range),
        and a named one (0 for a slot of another type). */
    [[nodiscard]] float getSlotParameter (int slot, int index) const noexcept;

    template <typename Param, typename = std::enable_if_t<std::is_enum_v<Param>>>
    [[nodiscard]] float getSlotParameter (int slot, Param param) const noexcept
    {
        return isValidSlot (slot) && staging.types[(size_t) slot] == effectTypeOf (param)
                   ? getSlotParameter (slot, effectParamIndex (param))
                   : 0.0f;
    }
    void moveSlot (int from, int to);
    void load (const FxChainParams& settings);
    void clear();

    /** Message thread: hands the staging set to the audio thread. */
    void publish();

    /** Audio thread: the settings in use. */
    [[nodiscard]] const FxChainParams& getActive() const noexcept { return active; }

    /** Audio thread: the publish count of the settings in use (the last publish after prepare). */
    [[nodiscard]] int64_t getAppliedPublishCount() const noexcept { return lastAppliedCount; }

private:
    void takeLatestSettings() noexcept;
    void makeInstancesInUse();
    void applySettingsToInstances (const FxChainParams& settings) noexcept;
    void processPiece (float* const* channels, int numChannels, int numSamples) noexcept;
    void followMixes() noexcept;
    static void blend (const float* dryChannel, float* wetChannel, float mix, int numSamples) noexcept;
    [[nodiscard]] IEffect* instance (int slot, int type) const noexcept;
    [[nodiscard]] static bool isValidSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }

    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    std::array<std::array<std::unique_ptr<IEffect>, numEffectTypes>, numSlots> instances;
    std::array<std::vector<float>, 2> dry;
    std::array<juce::SmoothedValue<float>, numSlots> mixRamps;
    bool mixesAtRest = true;
    bool makingOnPublish = false; // message thread
    bool prepared = false;        // message thread

    std::array<FxChainParams, 3> snapshots{};
    std::atomic<uint64_t> latest{ 0 };
    int writeIndex = 1;        // message thread's back buffer
    uint64_t publishCount = 0; // message thread
    int readIndex = 2;         // audio thread's front buffer
    FxChainParams staging{};   // message thread
    FxChainParams active{};    // audio thread
    int64_t lastAppliedCount = -1;

    static_assert (std::atomic<uint64_t>::is_always_lock_free);
};
