#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a rendered kick measures, for the tuner and `thudcraft-render --analyze`: the
    fundamental of its tail as a note, cents and hertz, its peak and its length.

    The tail is the sound from 150 to 400 ms after the onset (the first sample at -20 dB of the
    peak), where a kick's body has settled on its pitch; a kick that is over sooner is measured
    from 30 ms after its onset to its end. Its fundamental is the strongest spectral peak from 20
    to 1000 Hz, or the lowest peak at a half, a third or a quarter of it that comes within 12 dB
    of it (a driven tail whose second harmonic is the loudest still reads as its fundamental).
    Peaks are found in a Hann-windowed transform zero-padded to a tenth of a hertz per bin and
    placed between bins by a parabola through their log magnitudes. */
struct KickAnalysis
{
    /** No fundamental: the kick is silent or ends within 60 ms of its onset. */
    static constexpr double noFundamental = 0.0;
    static constexpr double silentDbfs = -200.0;

    double fundamentalHz = noFundamental;
    int note = -1;      ///< the MIDI note nearest the fundamental, -1 without one
    double cents = 0.0; ///< the fundamental against that note
    double peakDbfs = silentDbfs;
    double lengthMs = 0.0; ///< from the first sample to the last at -60 dB of the peak

    /** Analyses every channel of a sound summed to one, rendered at a rate from a note-on at its
        first sample. */
    [[nodiscard]] static KickAnalysis analyse (const juce::AudioBuffer<float>& sound, double sampleRate);

    /** The note's name as the program writes notes (C3 = MIDI note 60): "A0"; empty without one. */
    [[nodiscard]] juce::String noteName() const;

    /** The tuner's text: "A0 +3 ct · 55.1 Hz", or "no pitch" without a fundamental. */
    [[nodiscard]] juce::String describe() const;

    /** One line of JSON with the keys "fundamental_hz", "note", "cents", "peak_dbfs" and
        "length_ms"; the first three are null without a fundamental. */
    [[nodiscard]] juce::String toJson() const;
};
