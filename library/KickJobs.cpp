/*
 * Keeps one slot per kind of job and moves it from empty to running, to finished, and back to
 * empty when the result is taken. A finished job still fills its slot but no longer counts as
 * running, so start may replace it.
 */
#include "KickJobs.h"

KickJobs::~KickJobs()
{
    // Every job is asked to stop first, so that they wind down together while each is joined.
    for (auto& held : slots)
        if (held.job != nullptr)
            held.job->cancel();

    for (auto& held : slots)
        held.job = nullptr;
}

bool KickJobs::start (Kind kind, const juce::File& subject, const juce::String& doing, Launch launch)
{
    if (isRunning (kind))
        return false;

    auto& held = slot (kind);
    held.job = nullptr;
    held.subject = subject;
    held.doing = doing;
    held.job = launch();
    return held.job != nullptr;
}

bool KickJobs::start (Kind kind, const juce::File& subject, const juce::String& doing, BackgroundJob::Work work)
{
    // Capturing work by reference is enough, since the launch is called before start returns or
    // not at all.
    return start (kind, subject, doing, Launch ([&work] { return std::make_unique<BackgroundJob> (std::move (work)); }));
}

bool KickJobs::isRunning (Kind kind) const noexcept
{
    const auto* job = current (kind);
    return job != nullptr && !job->isDone();
}

double KickJobs::progressOf (Kind kind) const noexcept
{
    const auto* job = current (kind);
    return job != nullptr ? job->getProgress() : 0.0;
}

std::optional<KickJobs::Finished> KickJobs::takeFinished (Kind kind)
{
    auto& held = slot (kind);
    if (held.job == nullptr || !held.job->isDone())
        return std::nullopt;

    // The result is copied out first, because getResult refers into the job that the next line
    // destroys.
    Finished finished{ held.job->getResult(), held.subject };
    held.job = nullptr;
    held.subject = juce::File();
    held.doing.clear();
    return finished;
}
