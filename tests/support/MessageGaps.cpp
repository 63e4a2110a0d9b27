#include "MessageGaps.h"

#include <algorithm>

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own loop step, which MessageManager only offers with modal loops, switched off here.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{
namespace
{
constexpr int tickMs = 10;

/** A timer that keeps the longest time between its callbacks. */
class GapTimer final : public juce::Timer
{
public:
    GapTimer() { startTimer (tickMs); }

    void timerCallback() override { note(); }

    /** Counts the time since the last tick (or the start) as a gap. */
    void note()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestGapMs = std::max (longestGapMs, now - lastTickMs);
        lastTickMs = now;
    }

    double lastTickMs = juce::Time::getMillisecondCounterHiRes();
    double longestGapMs = 0.0;
};
} // namespace

LoopRun runMessageLoopUntil (const std::function<bool()>& finished, int timeoutMs)
{
    GapTimer timer;
    LoopRun run;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (finished())
        {
            run.finished = true;
            break;
        }

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    timer.note(); // the time since the last tick counts too
    run.longestGapMs = timer.longestGapMs;
    return run;
}
} // namespace test
