#pragma once

/** Counts heap allocations and frees made by the current thread while an instance lives, so a
    test can show that the audio path does neither. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    [[nodiscard]] long allocations() const noexcept;
    [[nodiscard]] long frees() const noexcept;
};
