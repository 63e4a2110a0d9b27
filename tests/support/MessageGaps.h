#pragma once

#include <functional>

/** Measures how long the message thread of a headless test goes without answering, while a
    job runs beside it. */
namespace test
{
/** What a run of the message loop saw. */
struct LoopRun
{
    bool finished = false;     // the condition held before the time ran out
    double longestGapMs = 0.0; // the longest time between two callbacks of a 10 ms timer
};

/** Runs the message loop until finished() holds (checked on the message thread between
    messages) or timeoutMs has passed, with a timer ticking every 10 ms; reports the longest gap
    between ticks, the first counted from the start. */
LoopRun runMessageLoopUntil (const std::function<bool()>& finished, int timeoutMs);
} // namespace test
