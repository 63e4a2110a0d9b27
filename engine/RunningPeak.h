#pragma once

#include <atomic>

/** A running maximum of sample magnitudes that the audio thread raises and one reader takes.

    The audio thread raises it with a compare-exchange loop (lock-free, it never waits for the
    reader); the reader takes it with an exchange against 0, which starts the next accumulation.
    So the reader sees the highest magnitude since its last take, whatever the number of blocks
    in between. Only one reader may take it: a second would steal the first one's maximum.
*/
class RunningPeak
{
public:
    /** Audio thread: raises the maximum to magnitude if that is higher (a NaN is ignored). */
    void raiseTo (float magnitude) noexcept
    {
        auto current = value.load (std::memory_order_relaxed);
        while (magnitude > current && !value.compare_exchange_weak (current, magnitude, std::memory_order_relaxed))
        {
        }
    }

    /** The one reader: the maximum since the last take, which starts again from 0. */
    [[nodiscard]] float take() noexcept { return value.exchange (0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> value{ 0.0f };
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread must never lock");
};
