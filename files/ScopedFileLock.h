#pragma once

#include <juce_core/juce_core.h>

/** An exclusive lock between processes (and between threads, each with its own object) on a
    file, held from construction to destruction, for a read-modify-write of a shared list.

    It takes a BSD flock on a lock file named after the locked file, which it creates and, on
    release, removes again, so that the user's folders keep no trace of it. Waiting is bounded:
    when the lock is not free within the timeout, or the lock file cannot be created (its folder
    is missing or read-only), isLocked() is false and the caller must not write. */
class ScopedFileLock
{
public:
    static constexpr int defaultTimeoutMs = 2000;
    static constexpr const char* lockFileSuffix = ".lock";

    /** Waits up to timeoutMs for the lock of lockedFile (the lock file is lockedFile's path
        with ".lock" appended, in the same folder). */
    explicit ScopedFileLock (const juce::File& lockedFile, int timeoutMs = defaultTimeoutMs);
    ~ScopedFileLock();

    /** Whether the lock is held. */
    [[nodiscard]] bool isLocked() const { return descriptor >= 0; }

    /** The lock file used for a file. */
    [[nodiscard]] static juce::File lockFileFor (const juce::File& lockedFile);

private:
    enum class Attempt
    {
        locked,
        busy,
        impossible
    };

    Attempt tryLockOnce();

    juce::File lockFile;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
};
