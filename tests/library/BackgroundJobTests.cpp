#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "library/BackgroundJob.h"
#include "support/MessageGaps.h"

/** The job runner: progress and result read on the message thread, a cancel seen by the job,
    pieces run on the message thread, and a destructor that never leaves the thread running. */
namespace
{
constexpr int jobTimeoutMs = 5000;

/** Pumps the message loop until the job has ended; false when it did not in time. */
bool waitFor (const BackgroundJob& job)
{
    return test::runMessageLoopUntil ([&job] { return job.isDone(); }, jobTimeoutMs).finished;
}

TEST (BackgroundJob, ShowsItsProgressWhileRunningAndItsResultOnceDone)
{
    struct Case
    {
        bool succeeded;
        const char* message;
    };
    const Case cases[] = { { true, "All written." }, { false, "3 files could not be written." } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        juce::WaitableEvent halfway, release;
        BackgroundJob job (
            [&] (BackgroundJob& self)
            {
                self.setProgress (0.5);
                halfway.signal();
                release.wait();
                return c.succeeded ? BackgroundJob::Result::success (c.message) : BackgroundJob::Result::failure (c.message);
            });

        ASSERT_TRUE (halfway.wait (jobTimeoutMs));
        EXPECT_EQ (job.getProgress(), 0.5);
        EXPECT_FALSE (job.isDone());

        release.signal();
        ASSERT_TRUE (waitFor (job));
        EXPECT_EQ (job.getProgress(), 1.0);
        EXPECT_EQ (job.getResult().succeeded, c.succeeded);
        EXPECT_EQ (job.getResult().message, c.message);
    }
}

TEST (BackgroundJob, ACancelIsSeenByTheJobWhichStillEndsWithAResult)
{
    BackgroundJob job (
        [] (BackgroundJob& self)
        {
            while (!self.isCancelled())
                std::this_thread::yield();
            return BackgroundJob::Result::failure ("Stopped.");
        });

    EXPECT_FALSE (job.isCancelled());
    job.cancel();
    ASSERT_TRUE (waitFor (job));
    EXPECT_FALSE (job.getResult().succeeded);
    EXPECT_EQ (job.getResult().message, "Stopped.");
}

TEST (BackgroundJob, DestroyingARunningJobCancelsItAndWaitsForItsThread)
{
    std::atomic<bool> workEnded{ false };
    juce::WaitableEvent started;
    {
        BackgroundJob job (
            [&] (BackgroundJob& self)
            {
                started.signal();
                while (!self.isCancelled())
                    std::this_thread::yield();
                juce::Thread::sleep (50); // the last of the work, after the cancel
                workEnded = true;
                return BackgroundJob::Result::success ({});
            });
        ASSERT_TRUE (started.wait (jobTimeoutMs));
    }
    EXPECT_TRUE (workEnded);
}

TEST (BackgroundJob, PiecesRunOnTheMessageThreadOneAtATime)
{
    std::vector<bool> onMessageThread;
    BackgroundJob job (
        [&] (BackgroundJob& self)
        {
            for (int piece = 0; piece < 3; ++piece)
                if (!self.runOnMessageThread (
                        [&] { onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); }))
                    return BackgroundJob::Result::failure ("A piece did not run.");

            return BackgroundJob::Result::success (juce::String ((int) onMessageThread.size()) + " pieces ran.");
        });

    ASSERT_TRUE (waitFor (job));
    EXPECT_TRUE (job.getResult().succeeded) << job.getResult().message;
    EXPECT_EQ (onMessageThread, std::vector<bool> (3, true));
}

/** A job that posts one piece to the message thread, made once the piece waits in the queue. */
struct PostedPiece
{
    std::atomic<bool> asked{ false }, ran{ false }, refused{ false };

    std::unique_ptr<BackgroundJob> start()
    {
        auto job = std::make_unique<BackgroundJob> (
            [this] (BackgroundJob& self)
            {
                asked = true;
                refused = !self.runOnMessageThread ([this] { ran = true; });
                return BackgroundJob::Result::success ({});
            });

        while (!asked)
            std::this_thread::yield();
        juce::Thread::sleep (20); // the piece is posted and waits for the message loop
        return job;
    }
};

TEST (BackgroundJob, APieceNotYetRunWhenTheJobGoesNeverRuns)
{
    PostedPiece piece;
    piece.start().reset();

    test::runMessageLoopUntil ([] { return false; }, 50); // the posted piece is delivered now
    EXPECT_TRUE (piece.refused);
    EXPECT_FALSE (piece.ran);
}

TEST (BackgroundJob, APiecePostedBeforeACancelDoesNotRunWhenTheLoopComesFirst)
{
    // The cancel comes while the piece waits in the message queue, and the loop delivers it before
    // the job's next look at the flag: the piece must not run (an export would render a note).
    PostedPiece piece;
    const auto job = piece.start();
    job->cancel();

    ASSERT_TRUE (waitFor (*job));
    EXPECT_TRUE (piece.refused);
    EXPECT_FALSE (piece.ran);
}
} // namespace
