#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

class ThudcraftAudioProcessor;

/** Offline rendering of the kick through the processor's own block processing, on the message
    thread, and the WAV export of a set of notes built on it. */
namespace KickRenderer
{
constexpr int renderBlockSamples = 512;
constexpr double maxRenderSeconds = 20.0;
constexpr int exportBitsPerSample = 24;

/** Renders one note into a stereo 24-bit WAV file at the processor's rate (44100 without one):
    until every voice has ended, then the processor's tail, never more than 20 s, in whole
    512-sample blocks. Live audio is suspended meanwhile. False when the file cannot be written. */
bool renderNoteToFile (ThudcraftAudioProcessor& processor, const juce::File& file, int note);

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
    juce::Colour colour;
    int failures = 0;
};

/** Renders every note of an export into a folder; a failed note does not stop the others. */
ExportResult exportToFolder (ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes);
} // namespace KickRenderer
