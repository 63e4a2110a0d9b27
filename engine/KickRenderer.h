#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

class ThudcraftAudioProcessor;

/** Offline rendering of the kick through the processor's own block processing, on the message
    thread: one note or a timed MIDI sequence, into a buffer or a WAV file.

    The processor's live audio is suspended while a render runs, and every render starts and
    ends with the voices at rest. A render lasts until every voice has ended after the last event,
    then the processor's tail, in whole blocks, and never more than 20 s past the last event. */
class KickRenderer
{
public:
    static constexpr int defaultBlockSamples = 512;
    static constexpr double maxRenderSeconds = 20.0;
    static constexpr double fallbackRate = 44100.0;
    static constexpr int wavBitsPerSample = 24;
    static constexpr juce::uint8 noteVelocity = 127;

    /** A renderer that feeds the processor blocks of blockSamples samples. */
    explicit KickRenderer (ThudcraftAudioProcessor& processor, int blockSamples = defaultBlockSamples);

    /** The rate a render runs at: the processor's, or 44100 when it has none. */
    [[nodiscard]] double renderRate() const;

    /** Renders one note, velocity 127, starting at the first sample. */
    [[nodiscard]] juce::AudioBuffer<float> renderNote (int note);

    /** Renders a sequence of MIDI events whose timestamps are sample positions from the start. */
    [[nodiscard]] juce::AudioBuffer<float> renderSequence (const juce::MidiBuffer& events);

    /** Renders one note into a stereo 24-bit WAV file at the render rate. The file is replaced;
        false when it cannot be opened or no writer can be made for it. */
    bool renderNoteToFile (const juce::File& file, int note);

private:
    void renderBlocks (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output);

    ThudcraftAudioProcessor& processor;
    const int blockSamples;
};
