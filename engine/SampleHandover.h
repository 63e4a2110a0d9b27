#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "LayerSample.h"

/** Hands a newly loaded sample from the message thread to the audio thread, whole and between
    two blocks, without a lock, an allocation or a free on the audio thread.

    The message thread publishes a finished LayerSample into a pending slot. At the start of a
    block the audio thread exchanges it for the one it was playing and leaves that one in a
    retired slot, which the message thread lets go of on its next publish. A sample published
    twice before the audio thread looked is let go of by the message thread unseen. Samples are
    shared, so the background renderer can keep reading one that the audio thread has retired.
*/
class SampleHandover
{
public:
    using SharedSample = std::shared_ptr<const LayerSample>;

    SampleHandover();
    ~SampleHandover();

    /** Message thread: hands over a sample; the audio thread plays it from its next block. */
    void publish (SharedSample sample);

    /** Message thread: the sample most recently published (what the editor and files see). */
    [[nodiscard]] const LayerSample& latest() const noexcept { return **newest; }

    /** Message thread: a share of the sample most recently published. */
    [[nodiscard]] SharedSample latestShared() const { return *newest; }

    /** Message thread: how many samples have been published; it changes whenever latest() does,
        so what is derived from a sample can be kept until it changes. */
    [[nodiscard]] std::uint64_t publishCount() const noexcept { return published; }

    /** Audio thread: takes up a newly published sample, if any. Returns true when it did. */
    bool acceptPending() noexcept;

    /** Audio thread: the sample in play. */
    [[nodiscard]] const LayerSample& current() const noexcept { return **playing; }

    /** Message thread: lets go of the sample the audio thread has finished with, if any. */
    void collectRetired() noexcept;

private:
    std::atomic<SharedSample*> pending{ nullptr };
    std::atomic<SharedSample*> retired{ nullptr };
    SharedSample* playing = nullptr; // owned; audio thread
    SharedSample* newest = nullptr;  // either playing or pending; message thread
    std::uint64_t published = 0;     // message thread

    JUCE_DECLARE_NON_COPYABLE (SampleHandover)
};
