#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/ThudcraftAudioProcessor.h"
#include "library/KickExport.h"
#include "library/KickSession.h"
#include "support/MessageGaps.h"
#include "support/TestAudio.h"

/** The session's jobs: one per kind, a result taken once, and a session that never leaves a job
    running when it goes. */
namespace
{
constexpr int jobTimeoutMs = 5000;
using Kind = KickJobs::Kind;

/** A job that runs until it is cancelled, then says so through flags it shares by value. */
struct EndlessJob
{
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>> (false);

    [[nodiscard]] BackgroundJob::Work work() const
    {
        return [started = started, ended = ended] (BackgroundJob& job)
        {
            *started = true;
            while (!job.isCancelled())
                juce::Thread::sleep (1);
            *ended = true;
            return BackgroundJob::Result::failure ("Stopped.");
        };
    }
};

BackgroundJob::Work succeedingWith (const juce::String& message)
{
    return [message] (BackgroundJob&) { return BackgroundJob::Result::success (message); };
}

TEST (KickJobs, OneJobRunsPerKindAndItsResultIsTakenOnce)
{
    KickJobs jobs;
    const EndlessJob endless;
    const juce::File folder ("/tmp/export");

    ASSERT_TRUE (jobs.start (Kind::kickExport, folder, "Exporting", endless.work()));
    EXPECT_FALSE (jobs.start (Kind::kickExport, {}, "Another", succeedingWith ("second"))) << "one export at a time";
    EXPECT_TRUE (jobs.isRunning (Kind::kickExport));
    EXPECT_EQ (jobs.subjectOf (Kind::kickExport), folder);
    EXPECT_EQ (jobs.doingOf (Kind::kickExport), "Exporting");
    EXPECT_FALSE (jobs.takeFinished (Kind::kickExport).has_value()) << "nothing to take while it runs";

    // Another kind runs beside it.
    ASSERT_TRUE (jobs.start (Kind::dragOut, juce::File ("/tmp/kick.wav"), {}, succeedingWith ("rendered")));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !jobs.isRunning (Kind::dragOut); }, jobTimeoutMs).finished);
    EXPECT_TRUE (jobs.isHeld (Kind::dragOut)) << "the result waits for a window to take it";
    EXPECT_TRUE (jobs.isRunning (Kind::kickExport));

    const auto taken = jobs.takeFinished (Kind::dragOut);
    ASSERT_TRUE (taken.has_value());
    EXPECT_TRUE (taken->result.succeeded);
    EXPECT_EQ (taken->result.message, "rendered");
    EXPECT_EQ (taken->subject, juce::File ("/tmp/kick.wav"));
    EXPECT_FALSE (jobs.isHeld (Kind::dragOut));
    EXPECT_FALSE (jobs.takeFinished (Kind::dragOut).has_value()) << "a result is taken once";

    // A result nobody took gives way to the next job of its kind.
    ASSERT_TRUE (jobs.start (Kind::dragOut, {}, {}, succeedingWith ("first")));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !jobs.isRunning (Kind::dragOut); }, jobTimeoutMs).finished);
    ASSERT_TRUE (jobs.start (Kind::dragOut, {}, {}, succeedingWith ("second")));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !jobs.isRunning (Kind::dragOut); }, jobTimeoutMs).finished);
    EXPECT_EQ (jobs.takeFinished (Kind::dragOut)->result.message, "second");
}

TEST (KickJobs, DestroyingTheSessionCancelsAndJoinsEveryRunningJob)
{
    test::TempFolder folder;
    ThudcraftAudioProcessor processor;
    auto session = std::make_unique<KickSession> (processor);
    auto& jobs = session->getJobs();

    const EndlessJob endless;
    ASSERT_TRUE (jobs.start (Kind::presetPreview, {}, {}, endless.work()));
    // An export waits for its first clone, made on the message thread, which does not run here.
    const auto target = folder.file ("Export");
    ASSERT_TRUE (jobs.start (Kind::kickExport, target, "Exporting A2-A4",
                             KickJobs::Launch ([&] { return KickExport::startExport (processor, target, false); })));
    while (!*endless.started)
        juce::Thread::sleep (1);
    juce::Thread::sleep (20); // the export's clone is posted and waits
    ASSERT_TRUE (jobs.isRunning (Kind::kickExport));

    session = nullptr;

    EXPECT_TRUE (*endless.ended) << "the session's destructor returned before its job ended";
    test::runMessageLoopUntil ([] { return false; }, 50); // the posted clone is delivered now and does nothing
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false).size(), 0) << "no clone was made, no note written";
}
} // namespace
