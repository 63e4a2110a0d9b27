#include "ScopedFileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int retryIntervalMs = 5;

bool isSameFile (int descriptor, const juce::File& file)
{
    struct stat opened, named;

    return ::fstat (descriptor, &opened) == 0 && ::stat (file.getFullPathName().toRawUTF8(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

ScopedFileLock::ScopedFileLock (const juce::File& lockedFile, int timeoutMs) : lockFile (lockFileFor (lockedFile))
{
    if (lockFile == juce::File())
        return;

    const auto deadlineMs = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);

    for (auto attempt = tryLockOnce(); attempt == Attempt::busy; attempt = tryLockOnce())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
            return;

        juce::Thread::sleep (retryIntervalMs);
    }
}

ScopedFileLock::~ScopedFileLock()
{
    if (!isLocked())
        return;

    // Removed while still held: a waiter that locks the removed file sees that it no longer
    // bears the name and tries again on a fresh one.
    ::unlink (lockFile.getFullPathName().toRawUTF8());
    ::close (descriptor);
}

juce::File ScopedFileLock::lockFileFor (const juce::File& lockedFile)
{
    if (lockedFile == juce::File())
        return {};

    return lockedFile.getSiblingFile (lockedFile.getFileName() + lockFileSuffix);
}

ScopedFileLock::Attempt ScopedFileLock::tryLockOnce()
{
    // Not following a link nor waiting on a FIFO: the lock file lies in a folder anyone may fill.
    const auto fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);

    if (fd < 0)
        return errno == EINTR ? Attempt::busy : Attempt::impossible;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        if (isSameFile (fd, lockFile))
        {
            descriptor = fd;
            return Attempt::locked;
        }

        ::close (fd);
        return Attempt::busy;
    }

    const auto heldElsewhere = errno == EWOULDBLOCK || errno == EINTR;
    ::close (fd);
    return heldElsewhere ? Attempt::busy : Attempt::impossible;
}
