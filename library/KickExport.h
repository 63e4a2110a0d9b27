#pragma once

#include <juce_core/juce_core.h>

#include "BackgroundJob.h"
#include "ExportWorkers.h"

class ThudcraftAudioProcessor;

/** The WAV export of the kick: the notes of an export, their file names, and the rendering of
    every note into a folder the user picked. */
namespace KickExport
{
/** "C3" for note 60: pitch class with flats, then the octave (note / 12 - 2). */
[[nodiscard]] juce::String exportNoteName (int note);

/** "Thudcraft_Export_" + note name + ".wav". */
[[nodiscard]] juce::String exportFileName (int note);

/** The notes of an export: C3 and C4, or every note from A2 to A4. */
[[nodiscard]] juce::Array<int> exportNotes (bool twoNotes);

/** What an export reports to the user. */
struct ExportResult
{
    juce::String text;
    int failures = 0;

    [[nodiscard]] bool succeeded() const noexcept { return failures == 0; }
};

/** Message thread: renders every note of an export into a folder, on `workers` threads
    (ExportWorkers), each note from a fresh clone of the kick; a failed note does not stop the
    others. Returns when every note is written. */
ExportResult exportToFolder (const ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes,
                             int workers = ExportWorkers::defaultCount());

/** The same export as a BackgroundJob that the message thread polls: the clones are made on the
    message thread one at a time while the job waits, its progress is the share of notes
    written, and its result is the export's text (a failure when any note was not written).
    Cancelling starts no further note. The kick must outlive the job. */
[[nodiscard]] std::unique_ptr<BackgroundJob> startExport (const ThudcraftAudioProcessor& processor, const juce::File& folder,
                                                          bool twoNotes, int workers = ExportWorkers::defaultCount());
} // namespace KickExport
