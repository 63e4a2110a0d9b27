#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/StretcherWorker.h"
#include "support/TestAudio.h"

namespace
{
/** The context switches so far of this process's threads with a name: each is a wakeup. Linux
    only (read from /proc); -1 when no thread has the name. */
long wakeupsOf (const std::string& threadName)
{
    long total = -1;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim().toStdString() != threadName)
            continue;

        total = std::max (total, 0L);
        juce::StringArray lines;
        task.getChildFile ("status").readLines (lines);

        for (const auto& line : lines)
            if (line.contains ("ctxt_switches"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }

    return total;
}

long wakeupsOver (const std::string& threadName, std::chrono::milliseconds span)
{
    const auto before = wakeupsOf (threadName);
    std::this_thread::sleep_for (span);
    return wakeupsOf (threadName) - before;
}

constexpr auto span = std::chrono::milliseconds (400);

TEST (ThreadWake, TheMasterStretchThreadSleepsWithNothingPostedAndWakesForAPost)
{
    if (!juce::File ("/proc/self/task").isDirectory())
        GTEST_SKIP() << "needs Linux's /proc";

    StretcherWorker worker;
    worker.prepare (44100.0, true);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    ASSERT_GE (wakeupsOf ("Master stretch"), 0) << "the thread names itself";
    EXPECT_LE (wakeupsOver ("Master stretch", span), 2) << "it polled every millisecond before (about 400 here)";

    // A post wakes it at once: a block's worth of input is stretched well within 50 ms.
    const std::array<float, StretcherWorker::maxPostFrames> input{};
    worker.restart (true);
    worker.settle (1.2);
    ASSERT_TRUE (worker.process (input.data(), input.data(), (int) input.size(), 1.2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (2000);

    while (!worker.isCaughtUp() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    EXPECT_TRUE (worker.isCaughtUp());
    worker.collect ([] (const float*, const float*, int) {});
    EXPECT_LE (wakeupsOver ("Master stretch", span), 2) << "asleep again once the posts are done";
}

TEST (ThreadWake, TheRenderAheadThreadLooksSeldomOnceNothingChanges)
{
    if (!juce::File ("/proc/self/task").isDirectory())
        GTEST_SKIP() << "needs Linux's /proc";

    test::Rig rig;
    rig.load (0, test::sine (60.0, 0.1, 44100.0), 44100.0);
    rig.layer (0).params.pitch = 2.0f;
    rig.processor.setRenderingAhead (true);
    ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (60000));
    std::this_thread::sleep_for (std::chrono::milliseconds (AheadRenderer::restAfterMs + AheadRenderer::restPollMs));

    // At rest it looks every restPollMs; at pollMs it would wake 20 times in this span.
    EXPECT_LE (wakeupsOver ("Render ahead", span), span.count() / AheadRenderer::restPollMs + 2);

    // A change is still seen, at the next look at the latest.
    rig.layer (0).params.pitch = 4.0f;
    ASSERT_TRUE (rig.processor.waitUntilRenderedAhead (60000));
    rig.processor.setRenderingAhead (false);
}
} // namespace
