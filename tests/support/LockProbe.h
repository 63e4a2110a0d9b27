#pragma once

/** Counts the locks the current thread takes while an instance lives: every pthread mutex lock
    or try-lock, read-write lock and semaphore wait, which covers juce::CriticalSection,
    juce::WaitableEvent, std::mutex and std::condition_variable. The test binary interposes those
    functions, so the count sees calls made inside JUCE and the libraries too. Spin locks built on
    atomics alone are not seen. */
class ScopedLockProbe
{
public:
    ScopedLockProbe();
    ~ScopedLockProbe();

    [[nodiscard]] long locks() const noexcept;

    /** False in builds where a sanitizer owns these functions and the probe stands aside. */
    [[nodiscard]] static bool isActive() noexcept;
};
