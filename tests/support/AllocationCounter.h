#pragma once

/** Counts heap allocations and frees made by the current thread while an instance lives, so a
    test can show that the audio path does neither: operator new and delete, and in builds
    without a sanitizer also malloc, calloc, realloc, the aligned allocators and free, which
    libraries call directly. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    [[nodiscard]] long allocations() const noexcept;
    [[nodiscard]] long frees() const noexcept;
};
