#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** The last few different notes played, written by the audio thread without a lock and read by
    the background renderer. A reader may see a note twice or miss one being written; it only
    decides what is rendered ahead, never what sounds. */
class RecentNotes
{
public:
    static constexpr int capacity = 8;

    /** Audio thread: a note was played. */
    void played (int note) noexcept
    {
        const auto count = written.load (std::memory_order_relaxed);

        if (count > 0 && notes[(count - 1) % capacity].load (std::memory_order_relaxed) == note)
            return;

        notes[count % capacity].store (note, std::memory_order_relaxed);
        written.store (count + 1, std::memory_order_release);
    }

    /** The notes, most recent first, each once. */
    [[nodiscard]] std::vector<int> mostRecentFirst() const
    {
        const auto count = written.load (std::memory_order_acquire);
        std::vector<int> result;

        for (std::uint32_t i = 0; i < std::min<std::uint32_t> (count, capacity); ++i)
        {
            const auto note = notes[(count - 1 - i) % capacity].load (std::memory_order_relaxed);

            if (std::find (result.begin(), result.end(), note) == result.end())
                result.push_back (note);
        }

        return result;
    }

private:
    std::array<std::atomic<int>, capacity> notes{};
    std::atomic<std::uint32_t> written{ 0 };
};
