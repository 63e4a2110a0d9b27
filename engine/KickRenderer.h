#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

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

    /** Renders one note, velocity 127, starting at the first sample, as a single kick: Loop on
        Hold is off for the render. */
    [[nodiscard]] juce::AudioBuffer<float> renderNote (int note);

    /** Renders a sequence of MIDI events whose timestamps are sample positions from the start,
        with Loop on Hold as it is switched. With a length, exactly that many samples (the last
        block cut short); without, until the kick has ended after the last event (see above). */
    [[nodiscard]] juce::AudioBuffer<float> renderSequence (const juce::MidiBuffer& events, int lengthSamples = 0);

    /** Renders one note into a stereo 24-bit WAV file at the render rate. The file is replaced
        whole (FileReplacement); false, with any old file untouched, when it could not be written. */
    bool renderNoteToFile (const juce::File& file, int note);

    /** Renders a sequence (see renderSequence) into a stereo 24-bit WAV file at the render rate,
        on the same terms as renderNoteToFile. */
    bool renderSequenceToFile (const juce::File& file, const juce::MidiBuffer& events, int lengthSamples);

private:
    void renderBlocks (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output);
    void renderLength (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output, int lengthSamples);

    ThudcraftAudioProcessor& processor;
    const int blockSamples;
};
