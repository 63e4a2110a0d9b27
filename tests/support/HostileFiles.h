#pragma once

#include <chrono>
#include <future>
#include <utility>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Library content that is not what it is named: FIFOs, links to devices, link loops, and a guard
    for calls that must not block on them. */
namespace test
{
/** Makes a FIFO (named pipe) at the path, creating its folder; opening it for reading blocks
    until a writer comes. */
juce::File makeFifo (const juce::File& file);

/** Makes a symbolic link at the path to the target, creating its folder. */
juce::File makeLink (const juce::File& link, const juce::String& target);

/** Opens each FIFO for writing and closes it again, which frees a reader blocked opening it. */
void releaseFifoReaders (const juce::Array<juce::File>& fifos);

/** Ends the test program with a message: for a call that never returns, whose thread cannot be
    stopped, so the run ends with a failure instead of hanging. */
[[noreturn]] void endStuckRun (int timeoutMs);

/** Runs the call on a thread of its own and waits up to timeoutMs for it. When it has not
    returned by then the test fails, and the FIFOs are released so that a call blocked opening
    one returns after all; when it still does not return, the run ends (endStuckRun). Gives what
    the call returned. */
template <typename Call>
auto returnsWithin (int timeoutMs, const juce::Array<juce::File>& fifos, Call&& call)
{
    auto result = std::async (std::launch::async, std::forward<Call> (call));

    if (result.wait_for (std::chrono::milliseconds (timeoutMs)) == std::future_status::timeout)
    {
        ADD_FAILURE() << "the call did not return within " << timeoutMs << " ms";
        releaseFifoReaders (fifos);

        if (result.wait_for (std::chrono::milliseconds (timeoutMs)) == std::future_status::timeout)
            endStuckRun (timeoutMs);
    }

    return result.get();
}
} // namespace test
