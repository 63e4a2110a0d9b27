#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "../effects/FxChainParams.h"
#include "KickLayerSettings.h"
#include "SampleHandover.h"

/** One layer of a kick as a value: its sample (shared and never changed once loaded, so a copy
    costs no audio), the stored path of a sample that could not be read, its settings and its
    effect chain's settings. Two layers are equal when they share the same loaded sample and
    every setting is the same (two layers without a sample hold the same). */
struct KickLayer
{
    SampleHandover::SharedSample sample; // nullptr or an empty sample for none

    /** The stored path of a sample the kick named but that could not be read (Layer::missingSample). */
    juce::String missingSample;

    KickLayerSettings settings;
    FxChainParams chain;

    /** Message thread: reads a sample file whole (SampleFileReader), resets the markers, detects
        the root and fits the envelope to it, as Layer::loadSample does. Returns false, leaving
        the layer untouched, when no format can read the file or it holds no audio. */
    bool loadSample (const juce::File& file, juce::AudioFormatManager& formatManager);

    /** Removes the sample and the markers, as Layer::clearSample does. */
    void clearSample();

    /** Whether two layers hold the same sample: the same shared one, or none (nullptr and an
        empty sample both stand for none). */
    [[nodiscard]] static bool sameSample (const SampleHandover::SharedSample& a, const SampleHandover::SharedSample& b) noexcept
    {
        const auto none = [] (const SampleHandover::SharedSample& s) { return s == nullptr || s->isEmpty(); };
        return a == b || (none (a) && none (b));
    }

    /** Full path of the loaded sample, empty when none. */
    [[nodiscard]] juce::String file() const { return sample != nullptr ? sample->file : juce::String(); }

    bool operator== (const KickLayer& other) const
    {
        return sameSample (sample, other.sample) && missingSample == other.missingSample && settings == other.settings
               && chain == other.chain;
    }

    bool operator!= (const KickLayer& other) const { return !operator== (other); }
};
