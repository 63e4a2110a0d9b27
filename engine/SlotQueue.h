#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

/** A fixed ring of preallocated slots handed from one thread to one other, in order: the
    producer fills the slot it is given and pushes it, the consumer reads the front slot and pops
    it. Neither ever waits, locks or allocates.

    Not juce::AbstractFifo: its atomics live in JUCE's objects, which the thread sanitizer build
    leaves uninstrumented, so the sanitizer could not see this hand-over; here they are ours. */
template <typename Slot>
class SlotQueue
{
public:
    explicit SlotQueue (int capacity) : slots ((size_t) capacity) {}

    /** Producer: the slot to fill next, or nullptr when the queue is full. */
    [[nodiscard]] Slot* back() noexcept
    {
        const auto written = writeCount.load (std::memory_order_relaxed);
        return written - readCount.load (std::memory_order_acquire) < slots.size() ? &slots[written % slots.size()] : nullptr;
    }

    /** Producer: hands the slot back() gave to the consumer. */
    void push() noexcept { writeCount.fetch_add (1, std::memory_order_release); }

    /** Consumer: the oldest slot pushed, or nullptr when there is none. */
    [[nodiscard]] const Slot* front() const noexcept
    {
        const auto read = readCount.load (std::memory_order_relaxed);
        return writeCount.load (std::memory_order_acquire) != read ? &slots[read % slots.size()] : nullptr;
    }

    /** Consumer: gives the front slot back to the producer. */
    void pop() noexcept { readCount.fetch_add (1, std::memory_order_release); }

    /** Only while neither thread uses the queue. */
    void clear() noexcept
    {
        writeCount = 0;
        readCount = 0;
    }

private:
    std::vector<Slot> slots;
    std::atomic<std::uint64_t> writeCount{ 0 }, readCount{ 0 };
};
