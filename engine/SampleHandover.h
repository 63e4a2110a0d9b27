#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "LayerSample.h"

/** Hands a newly loaded sample from the message thread to the audio thread, whole and between
    two blocks, without a lock, an allocation or a free on the audio thread.

    The message thread publishes a finished LayerSample into a pending slot. At the start of a
    block the audio thread exchanges it for the one it was playing and leaves that one in a
    retired slot, which the message thread frees on its next publish. A sample published twice
    before the audio thread looked is freed by the message thread unseen.
*/
class SampleHandover
{
public:
    SampleHandover();
    ~SampleHandover();

    /** Message thread: hands over a sample; the audio thread plays it from its next block. */
    void publish (std::unique_ptr<LayerSample> sample);

    /** Message thread: the sample most recently published (what the editor and files see). */
    [[nodiscard]] const LayerSample& latest() const noexcept { return *newest; }

    /** Message thread: how many samples have been published; it changes whenever latest() does,
        so what is derived from a sample can be kept until it changes. */
    [[nodiscard]] std::uint64_t publishCount() const noexcept { return published; }

    /** Audio thread: takes up a newly published sample, if any. Returns true when it did. */
    bool acceptPending() noexcept;

    /** Audio thread: the sample in play. */
    [[nodiscard]] const LayerSample& current() const noexcept { return *playing; }

    /** Message thread: frees the sample the audio thread has finished with, if any. */
    void collectRetired() noexcept;

private:
    std::atomic<LayerSample*> pending{ nullptr };
    std::atomic<LayerSample*> retired{ nullptr };
    LayerSample* playing = nullptr; // owned; audio thread
    LayerSample* newest = nullptr;  // either playing or pending; message thread
    std::uint64_t published = 0;    // message thread

    JUCE_DECLARE_NON_COPYABLE (SampleHandover)
};
