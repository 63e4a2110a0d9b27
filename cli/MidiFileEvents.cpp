/*
 * Turns a MIDI file into one sample-timed event buffer plus the position where its notes end. The
 * file must parse, be timed in ticks per quarter note and hold at least one note; each failed
 * check sets the error text and returns nothing. Tracks are merged only after the timing check.
 */
#include "MidiFileEvents.h"

#include <cmath>

namespace MidiFileEvents
{
namespace
{
/** Every track of the file in one sequence, times in seconds through the file's tempo map. */
juce::MidiMessageSequence mergedTracks (juce::MidiFile& midiFile)
{
    midiFile.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        merged.addSequence (*midiFile.getTrack (t), 0.0);

    merged.sort();
    return merged;
}

bool isPlayed (const juce::MidiMessage& message)
{
    return message.isNoteOnOrOff() || message.isController();
}
} // namespace

std::optional<Sequence> read (const juce::File& file, double sampleRate, juce::String& error)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;

    if (!stream.openedOk() || !midiFile.readFrom (stream, true))
    {
        error = "not a readable standard MIDI file: " + file.getFullPathName();
        return std::nullopt;
    }

    if (midiFile.getTimeFormat() <= 0)
    {
        error = "MIDI files timed in SMPTE frames are not supported: " + file.getFullPathName();
        return std::nullopt;
    }

    Sequence sequence;
    auto notes = 0;
    auto lastEvent = 0;
    // -1 stands for no note-off seen, since 0 is a valid position.
    auto lastNoteOff = -1;

    for (const auto* held : mergedTracks (midiFile))
    {
        const auto& message = held->message;

        if (!isPlayed (message))
            continue;

        // Rounds to the nearest sample: an event 0.5 s in lands on 22050 at 44100 Hz.
        const auto position = (int) std::llround (message.getTimeStamp() * sampleRate);
        sequence.events.addEvent (message, position);
        lastEvent = std::max (lastEvent, position);

        // JUCE treats a note-on of velocity 0 as a note-off, so such a message can move the end
        // but does not count as a note.
        if (message.isNoteOn())
            ++notes;
        else if (message.isNoteOff())
            lastNoteOff = std::max (lastNoteOff, position);
    }

    if (notes == 0)
    {
        error = "the MIDI file holds no note: " + file.getFullPathName();
        return std::nullopt;
    }

    sequence.lastNoteOffSample = lastNoteOff >= 0 ? lastNoteOff : lastEvent;
    return sequence;
}
} // namespace MidiFileEvents
