#pragma once

#include "AheadRenderStore.h"
#include "AheadSoundReader.h"
#include "pitch/PeakGuard.h"
#include "pitch/PitchEngineSet.h"
#include "RelaxedAtomic.h"

/** One voice of a layer: where it reads in the sample, how far its start delay, flush and fade
    have run, and the pitch engines it plays through, or the sound rendered ahead that it plays
    instead. The two voices of a layer are exchanged as whole records when a note interrupts a
    sounding one. */
struct LayerVoice
{
    RelaxedAtomic<bool> active{ false };   // read by the editor for its play head
    RelaxedAtomic<double> position{ 0.0 }; // read position in samples of the file
    bool sourceEnded = false;
    int flushRemaining = 0;
    int delayRemaining = 0;
    bool prerollPending = false;
    float keyTrackSemitones = 0.0f;
    double progress = 0.0; // unwarped distance travelled since the start, in file samples
    double startPosition = 0.0;
    PitchEngineSet engines;
    PeakGuard peakGuard; // keeps the engine's output within the sound's own peak
    float fadeStartLevel = 0.0f;
    int fadeLength = 1;
    int fadePosition = 0;

    const AheadRenderStore::Slot* ahead = nullptr;   // the sound rendered ahead it plays, if any
    AheadSoundReader aheadReader;                    // where the voice stands in that sound
    int handoverRemaining = 0;                       // frames left of the cross-fade to the engine
    const AheadRenderStore::Slot* leaving = nullptr; // the sound it cross-fades from to a nearer pitch's
    AheadSoundReader leavingReader;
    int switchRemaining = 0; // frames left of that cross-fade

    /** Stops playing the sound rendered ahead, if it did. */
    void leaveAhead() noexcept
    {
        for (auto* sound : { ahead, leaving })
            if (sound != nullptr)
                AheadRenderStore::release (*sound);

        ahead = nullptr;
        leaving = nullptr;
        handoverRemaining = 0;
        switchRemaining = 0;
    }

    /** Sets the voice to read from start for a new sound, with a flush of flushFrames after it. */
    void rewind (double start, int flushFrames) noexcept
    {
        position = start;
        startPosition = start;
        sourceEnded = false;
        progress = 0.0;
        flushRemaining = flushFrames;
    }

    /** Stops the voice and rewinds it, leaving its engines as they are. */
    void stop() noexcept
    {
        leaveAhead();
        active = false;
        position = 0.0;
        sourceEnded = false;
        flushRemaining = 0;
        progress = 0.0;
    }
};
