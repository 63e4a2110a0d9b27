/*
 * Wraps StarterKit::writeKit in a closure that passes each progress share to the job and turns the
 * final report into one success or failure.
 */
#include "StarterKitWriter.h"

namespace StarterKitWriter
{
BackgroundJob::Work writeInto (const juce::File& library)
{
    return [library] (BackgroundJob& job)
    {
        const auto report =
            StarterKit::writeKit (library, StarterKit::defaultSeed, [&job] (double share) { job.setProgress (share); });
        return report.failures() > 0 ? BackgroundJob::Result::failure (report.describe())
                                     : BackgroundJob::Result::success (report.describe());
    };
}
} // namespace StarterKitWriter
