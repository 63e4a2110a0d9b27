/*
 * Turns the choice of two notes or the full range into notes, file names and a report in words.
 * Both entry points go through renderExport and differ in how a clone is made: exportToFolder
 * makes it directly on the calling thread, startExport through the job, which also receives the
 * progress. The number of failures decides between the two texts and, for a job, between success
 * and failure.
 */
#include "KickExport.h"

#include "../engine/ThudcraftAudioProcessor.h"
#include "KickClone.h"

namespace KickExport
{
juce::String exportNoteName (int note)
{
    // Note 57 gives 57 % 12 = 9, "A", and 57 / 12 - 2 = 2, so "A2"; note 61 gives "Db3".
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2);
}

juce::String exportFileName (int note)
{
    return "Thudcraft_Export_" + exportNoteName (note) + ".wav";
}

juce::Array<int> exportNotes (bool twoNotes)
{
    if (twoNotes)
        return { 60, 72 };

    juce::Array<int> notes;
    // Both ends are included: 25 notes, from 57 (A2) to 81 (A4).
    for (int note = 57; note <= 81; ++note)
        notes.add (note);
    return notes;
}

namespace
{
ExportResult renderExport (const ExportWorkers::CloneMaker& makeClone, const juce::File& folder, bool twoNotes, int workers,
                           const ExportWorkers::Progress& onProgress)
{
    const auto notes = exportNotes (twoNotes);
    juce::Array<juce::File> files;

    // Files are added in the order of the notes, because renderNotes pairs the two arrays by
    // index.
    for (auto note : notes)
        files.add (folder.getChildFile (exportFileName (note)));

    ExportResult result;
    result.failures = ExportWorkers::renderNotes (makeClone, notes, files, workers, onProgress);

    if (result.failures > 0)
        result.text = juce::String (result.failures) + " file(s) could not be written - remaining notes were exported anyway.";
    else
        result.text =
            juce::String (twoNotes ? "Export finished (C3 + C4): " : "Full export finished (A2-A4): ") + folder.getFullPathName();

    return result;
}
} // namespace

ExportResult exportToFolder (const ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes, int workers)
{
    return renderExport ([&processor] { return KickClone::makePrepared (processor); }, folder, twoNotes, workers, {});
}

std::unique_ptr<BackgroundJob> startExport (const ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes,
                                            int workers)
{
    // The folder and options are copied into the job, which runs on after this function returns;
    // the processor is held by reference only.
    return std::make_unique<BackgroundJob> (
        [&processor, folder, twoNotes, workers] (BackgroundJob& job)
        {
            const auto result = renderExport ([&] { return KickClone::makeForJob (job, processor); }, folder, twoNotes, workers,
                                              [&job] (double share) { job.setProgress (share); });

            // A cancel that comes after the last note was started can still leave every file
            // written; the job then reports success, not a stop.
            if (job.isCancelled() && !result.succeeded())
                return BackgroundJob::Result::failure ("Export stopped: " + juce::String (result.failures)
                                                       + " file(s) were not written.");

            return result.succeeded() ? BackgroundJob::Result::success (result.text)
                                      : BackgroundJob::Result::failure (result.text);
        });
}
} // namespace KickExport
