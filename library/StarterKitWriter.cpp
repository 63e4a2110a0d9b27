/*
 * Runs the kit writing on its own thread, storing the report before raising done, so whoever sees
 * done finds it complete.
 */
#include "StarterKitWriter.h"

StarterKitWriter::StarterKitWriter (const juce::File& libraryToFill) :
    library (libraryToFill),
    thread (
        [this]
        {
            report = StarterKit::writeKit (library, StarterKit::defaultSeed, [this] (double share) { progress = share; });
            progress = 1.0;
            done = true;
        })
{
}

StarterKitWriter::~StarterKitWriter()
{
    thread.join();
}
