#pragma once

/** A streaming pitch shifter: changes pitch without changing length.

    Input is pushed in frames (one pointer per channel); whatever output the engine can make is
    queued at once and taken out with retrieve. All calls happen on the audio thread, except
    prepare, which runs while no audio is processed.
*/
class IPitchEngine
{
public:
    /** Every engine shifts by up to this many semitones either way (three octaves) and holds
        larger shifts at the limit. */
    static constexpr float maxShiftSemitones = 36.0f;

    virtual ~IPitchEngine() = default;

    /** Builds or rebuilds the processor for a rate and channel count; empties the output queue. */
    virtual void prepare (double sampleRate, int numChannels) = 0;

    /** Forgets all audio in flight and empties the output queue. */
    virtual void reset() = 0;

    /** Returns to the state of a freshly prepared engine, for an engine whose reset keeps traces
        of earlier sounds. Unlike reset it may allocate: never on a thread playing in real time. */
    virtual void renew() { reset(); }

    /** The pitch shift, in semitones, for the input that follows. */
    virtual void setPitchSemitones (float semitones) = 0;

    /** Hands numFrames frames to the engine; fewer than one frame does nothing. */
    virtual void push (const float* const* input, int numFrames) = 0;

    /** Frames that retrieve can deliver now. */
    [[nodiscard]] virtual int available() = 0;

    /** Copies up to numFrames queued frames out and removes them; returns how many were copied. */
    virtual int retrieve (float* const* output, int numFrames) = 0;

    /** Frames from the start of a sound that preroll needs to line the output up with that start. */
    [[nodiscard]] virtual int getLatencySamples() { return 0; }

    /** Consumes the first numFrames frames of a sound so that the next output begins with them.
        Returns false when the engine does not support it. */
    virtual bool preroll (const float* const* /*input*/, int /*numFrames*/) { return false; }
};
