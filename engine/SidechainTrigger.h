#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "RelaxedAtomic.h"

/** Sends a one-sample MIDI note on a chosen channel and note at every kick start, for another
    plug-in's side-chain to follow. It is the only MIDI the processor outputs. */
class SidechainTrigger
{
public:
    /** Audio thread, after the block's MIDI was cleared: adds the trigger at the position of the
        block's last note-on, when there was one. */
    void sidechainPass (juce::MidiBuffer& midi, int numSamples, bool noteOnSeen, int lastNoteOnPosition) const;

    RelaxedAtomic<bool> sidechainEnabled{ false };
    RelaxedAtomic<int> sidechainChannel{ 16 };
    RelaxedAtomic<int> sidechainNote{ 0 };
};
