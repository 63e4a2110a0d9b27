#pragma once

#include <memory>

#include "BackgroundJob.h"
#include "StarterKit.h"

/** Writes the starter kit into a library as a BackgroundJob, so that the window that asked for
    it stays alive and can show how far it has got. Made and polled on the message thread; the
    destructor waits for the kit to be written (a kit cannot stop half-way). */
class StarterKitWriter
{
public:
    explicit StarterKitWriter (const juce::File& library);

    [[nodiscard]] const juce::File& getLibrary() const noexcept { return library; }

    /** The share of the kit written so far, 0 to 1. */
    [[nodiscard]] double getProgress() const noexcept { return job->getProgress(); }

    /** Whether the kit is written; the report and the result may be read from then on. */
    [[nodiscard]] bool isDone() const noexcept { return job->isDone(); }
    [[nodiscard]] const StarterKit::Report& getReport() const noexcept { return report; }

    /** The report as the user reads it: a success when every file was written or kept, a
        failure otherwise; its message is the report's describe(). */
    [[nodiscard]] const BackgroundJob::Result& getResult() const noexcept { return job->getResult(); }

private:
    const juce::File library;
    StarterKit::Report report;
    std::unique_ptr<BackgroundJob> job; // last: joined before the report goes

    JUCE_DECLARE_NON_COPYABLE (StarterKitWriter)
};
