#include "StarterKitWriter.h"

StarterKitWriter::StarterKitWriter (const juce::File& libraryToFill) :
    library (libraryToFill),
    job (std::make_unique<BackgroundJob> (
        [this] (BackgroundJob& self)
        {
            report =
                StarterKit::writeKit (library, StarterKit::defaultSeed, [&self] (double share) { self.setProgress (share); });
            return report.failures() > 0 ? BackgroundJob::Result::failure (report.describe())
                                         : BackgroundJob::Result::success (report.describe());
        }))
{
}
