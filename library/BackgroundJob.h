#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <juce_events/juce_events.h>

/** A long job run on a thread of its own, so that the message thread stays free to repaint and
    answer while it runs.

    Made, polled, cancelled and destroyed on the message thread. The job starts at once; it tells
    its progress (0 to 1) and may ask the message thread for short pieces of work (runOnMessageThread:
    the piece is posted with callAsync and the job thread waits for it alone, so the message
    thread is busy only while the piece runs). Its result, success or a failure in words, can be
    read once isDone(). Cancelling asks the job to stop at its next check; the destructor cancels
    and joins the thread. */
class BackgroundJob
{
public:
    /** What a job ended with: success or failure, and words for the user. */
    struct Result
    {
        bool succeeded = false;
        juce::String message;

        [[nodiscard]] static Result success (const juce::String& text) { return { true, text }; }
        [[nodiscard]] static Result failure (const juce::String& text) { return { false, text }; }
    };

    /** The job's work, run on the job's thread; it may call setProgress, isCancelled and
        runOnMessageThread on the job it is given. */
    using Work = std::function<Result (BackgroundJob&)>;

    explicit BackgroundJob (Work work);
    ~BackgroundJob();

    /** The share of the job done so far, 0 to 1 (1 once done). */
    [[nodiscard]] double getProgress() const noexcept { return progress.load(); }

    /** Whether the job has ended; its result may be read from then on. */
    [[nodiscard]] bool isDone() const noexcept { return done.load(); }

    /** What the job ended with; only meaningful once isDone(). */
    [[nodiscard]] const Result& getResult() const noexcept { return result; }

    /** Asks the job to stop at its next check; a cancelled job still ends with a result. */
    void cancel() noexcept { cancelled = true; }

    /** Job thread: tells how far the job has got, 0 to 1. */
    void setProgress (double share) noexcept { progress = juce::jlimit (0.0, 1.0, share); }

    /** Job thread: whether the job was asked to stop. */
    [[nodiscard]] bool isCancelled() const noexcept { return cancelled.load(); }

    /** Job thread: runs a short piece of work on the message thread and returns once it ran
        (true), or false without running it when the job is cancelled first. Called on the
        message thread, runs it at once. */
    bool runOnMessageThread (const std::function<void()>& piece);

private:
    struct MessageRequest;

    std::atomic<double> progress{ 0.0 };
    std::atomic<bool> cancelled{ false };
    std::atomic<bool> done{ false };
    Result result;
    std::thread thread; // last: started once everything it touches exists

    JUCE_DECLARE_NON_COPYABLE (BackgroundJob)
};
