/*
 * Turns a choice of notes and a folder into WAV files and a message for the user. The note list
 * also fixes the file names, and both go to ExportWorkers, whose failure count decides the wording
 * of the result.
 */
#include "KickExport.h"

namespace KickExport
{
juce::String exportNoteName (int note)
{
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Note 61 gives index 1 and octave 61 / 12 - 2 = 3, so "Db3". Adding 12 keeps the index in
    // range for a negative remainder.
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
    for (int note = 57; note <= 81; ++note)
        notes.add (note);
    return notes;
}

ExportResult exportToFolder (ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes, int workers)
{
    const auto notes = exportNotes (twoNotes);
    juce::Array<juce::File> files;

    // Built in the order of the notes, since renderNotes pairs notes and files by index.
    for (auto note : notes)
        files.add (folder.getChildFile (exportFileName (note)));

    ExportResult result;
    result.failures = ExportWorkers::renderNotes (processor, notes, files, workers);

    if (result.failures > 0)
        result.text = juce::String (result.failures) + " file(s) could not be written - remaining notes were exported anyway.";
    else
        result.text =
            juce::String (twoNotes ? "Export finished (C3 + C4): " : "Full export finished (A2-A4): ") + folder.getFullPathName();

    return result;
}
} // namespace KickExport
