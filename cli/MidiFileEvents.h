#pragma once

#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>

/** A standard MIDI file (type 0 or 1) as the events of one render: every track merged, the
    file's tempo map honoured, times as sample positions at a given rate. */
namespace MidiFileEvents
{
/** The events and where the render ends. */
struct Sequence
{
    juce::MidiBuffer events;
    int lastNoteOffSample = 0; // the last note-off (or the last event when there is none)
};

/** The file's note and controller events at the rate, or nothing with a message in error when
    the file cannot be read or holds no note. */
std::optional<Sequence> read (const juce::File& file, double sampleRate, juce::String& error);
} // namespace MidiFileEvents
