#include <gtest/gtest.h>

#include "engine/HostPace.h"

namespace
{
constexpr double rate = 44100.0;

/** Calls for blocks as a host does: every period, blocksPerPeriod blocks of blockFrames back to
    back, the periods spaced by periodSeconds of wall time. Returns whether the pace counted as
    ahead of real time after each period. */
std::vector<bool> host (HostPace& pace, double& now, int periods, int blocksPerPeriod, int blockFrames, double periodSeconds)
{
    std::vector<bool> ahead;

    for (int p = 0; p < periods; ++p)
    {
        for (int b = 0; b < blocksPerPeriod; ++b)
            pace.blockStarted (blockFrames, now + b * 1.0e-6);

        ahead.push_back (pace.isAheadOfRealTime());
        now += periodSeconds;
    }

    return ahead;
}

TEST (HostPace, LiveHostsOfEveryBufferSizeAreInRealTimeAndABounceIsAhead)
{
    struct Case
    {
        const char* what;
        int blocksPerPeriod, blockFrames;
        double speed; // audio seconds per wall second
        bool ahead;
    };

    const Case cases[] = {
        { "64-frame device buffer", 1, 64, 1.0, false },
        { "8192-frame device buffer played as 128 blocks of 64", 128, 64, 1.0, false },
        { "a device a little fast against the wall clock", 1, 512, 1.01, false },
        { "a bounce one and a half times as fast as real time", 1, 1024, 1.5, true },
        { "a bounce fifty times as fast", 1, 1024, 50.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostPace pace;
        pace.prepare (rate);
        double now = 100.0;
        const auto framesPerPeriod = c.blocksPerPeriod * c.blockFrames;
        const auto periods = (int) (3.0 * c.speed * rate / framesPerPeriod); // three seconds of wall time
        const auto ahead = host (pace, now, periods, c.blocksPerPeriod, c.blockFrames, framesPerPeriod / rate / c.speed);

        // Judged over the last of the three seconds, after the start has settled.
        for (size_t p = ahead.size() * 2 / 3; p < ahead.size(); ++p)
            ASSERT_EQ (ahead[p], c.ahead) << "period " << p;
    }
}

TEST (HostPace, CountsAsAheadAfterPrepareUntilRealTimeHasShownAndComesBackAfterABounce)
{
    HostPace pace;
    pace.prepare (rate);
    EXPECT_TRUE (pace.isAheadOfRealTime()) << "a bounce may begin with prepare";

    double now = 0.0;
    const auto period = 256 / rate;
    const auto firstSecond = host (pace, now, (int) (rate / 256), 1, 256, period);
    const auto firstLive = (size_t) (std::find (firstSecond.begin(), firstSecond.end(), false) - firstSecond.begin());
    EXPECT_NEAR (firstLive * period, (HostPace::capSeconds - HostPace::aheadSeconds) / (HostPace::slack - 1.0), 0.02)
        << "live once real time has shown";

    // Ten seconds bounced in a tenth of a second, then live again.
    const auto bounce = host (pace, now, (int) (10.0 * rate / 1024), 1, 1024, 1024 / rate / 100.0);
    EXPECT_TRUE (bounce.back());
    const auto after = host (pace, now, (int) (rate / 256), 1, 256, period);
    const auto backLive = (size_t) (std::find (after.begin(), after.end(), false) - after.begin());
    EXPECT_LT (backLive * period, 0.25) << "the way back to live is short after a long bounce";
}
} // namespace
