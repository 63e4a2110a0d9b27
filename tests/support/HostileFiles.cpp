/*
 * Builds awkward file-system entries with POSIX calls and gets a run out of calls that block on
 * them. The makers report a failure to the running test yet still return the path.
 */
#include "HostileFiles.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test
{
juce::File makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    if (::mkfifo (file.getFullPathName().toRawUTF8(), 0600) != 0)
        ADD_FAILURE() << "cannot make a FIFO at " << file.getFullPathName();

    return file;
}

juce::File makeLink (const juce::File& link, const juce::String& target)
{
    link.getParentDirectory().createDirectory();

    // The target is stored as plain text and need not exist, so dangling links and loops can be
    // made.
    if (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) != 0)
        ADD_FAILURE() << "cannot link " << link.getFullPathName() << " to " << target;

    return link;
}

void releaseFifoReaders (const juce::Array<juce::File>& fifos)
{
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of blocking here,
    // and that FIFO is skipped.
    for (const auto& fifo : fifos)
        if (const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close (fd);
}

void endStuckRun (int timeoutMs)
{
    std::fprintf (stderr, "A call still blocks %d ms after its FIFOs were released: ending the run.\n", timeoutMs);
    // Flushed by hand, since _Exit need not flush streams. It also runs no destructors, which
    // could wait for the stuck thread.
    std::fflush (stderr);
    std::_Exit (EXIT_FAILURE);
}
} // namespace test
