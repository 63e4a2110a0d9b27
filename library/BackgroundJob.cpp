#include "BackgroundJob.h"

namespace
{
constexpr int cancelCheckMs = 10; // how soon a job waiting for the message thread notices a cancel
} // namespace

/** A piece of work posted to the message thread. Shared by the posted message and the waiting
    job thread, so that a message delivered after the job gave up touches nothing of the job. */
struct BackgroundJob::MessageRequest
{
    enum State
    {
        pending,
        running,
        finished,
        skipped,
        abandoned
    };

    MessageRequest (const std::function<void()>& work, const std::atomic<bool>& jobCancelled) :
        piece (&work), cancelled (&jobCancelled)
    {
    }

    /** Message thread: runs the piece unless the job gave up on it or was cancelled meanwhile. */
    void run()
    {
        auto expected = (int) pending;
        if (!state.compare_exchange_strong (expected, (int) running))
            return;

        // Running: the job thread waits for the end, so its cancel flag is still there to read.
        const auto skip = cancelled->load();
        if (!skip)
            (*piece)();

        state = (int) (skip ? skipped : finished);
        finishedEvent.signal();
    }

    /** Job thread: gives up on a piece not yet started; false when it has started already. */
    bool abandon()
    {
        auto expected = (int) pending;
        return state.compare_exchange_strong (expected, (int) abandoned);
    }

    const std::function<void()>* piece; // valid while the job thread waits, read only when pending
    const std::atomic<bool>* cancelled; // the same
    std::atomic<int> state{ pending };
    juce::WaitableEvent finishedEvent;
};

BackgroundJob::BackgroundJob (Work work) :
    thread (
        [this, work = std::move (work)]
        {
            result = work (*this);
            progress = 1.0;
            done = true;
        })
{
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    thread.join();
}

bool BackgroundJob::runOnMessageThread (const std::function<void()>& piece)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        piece();
        return true;
    }

    if (isCancelled())
        return false;

    auto request = std::make_shared<MessageRequest> (piece, cancelled);
    if (!juce::MessageManager::callAsync ([request] { request->run(); }))
        return false;

    while (!request->finishedEvent.wait (cancelCheckMs))
        if (isCancelled() && request->abandon())
            return false;

    return request->state.load() == (int) MessageRequest::finished;
}
