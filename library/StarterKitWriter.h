#pragma once

#include "BackgroundJob.h"
#include "StarterKit.h"

/** The starter kit written into a library as a BackgroundJob, so that the window that asked for
    it stays alive and can show how far it has got. */
namespace StarterKitWriter
{
/** The job's work: writes the kit into the library (kept by value), telling its progress. Its
    result is a success when every file was written or kept, a failure otherwise; its message
    is the report's describe(). A kit cannot stop half-way: a cancel is not seen. */
[[nodiscard]] BackgroundJob::Work writeInto (const juce::File& library);
} // namespace StarterKitWriter
