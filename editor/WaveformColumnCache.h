#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

/** The waveform of a layer's sample as the sample and envelope view draws it: the extremes of the
    first channel over equal runs of samples, one pair per pixel column. Each run holds
    length / columns samples (at least one), so samples past the last whole run are not drawn.

    Like the sample browser's SamplePeakCache, it computes once and keeps: the columns are
    computed again only when the sample's version or the column count differs from the last
    request, so a repaint of an unchanged view only draws. Message thread only. */
class WaveformColumnCache
{
public:
    /** The extremes of the samples in one pixel column; both include 0. */
    struct Column
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
    };

    /** How many samples each column covers when a sample of length samples is split into columns
        (at least 1). */
    [[nodiscard]] static int samplesPerColumn (int length, int columns) noexcept;

    /** The columns of audio's first channel, computed now; empty without samples. */
    [[nodiscard]] static std::vector<Column> computeColumns (const juce::AudioBuffer<float>& audio, int columns);

    /** The columns of a sample: the kept ones when sampleVersion and columns are those of the last
        request, else computed anew. sampleVersion must change whenever the sample does. */
    const std::vector<Column>& columnsFor (const juce::AudioBuffer<float>& audio, std::uint64_t sampleVersion, int columns);

    /** How many times columns have been computed: what a repaint must not add to. */
    [[nodiscard]] int getComputeCount() const noexcept { return computeCount; }

private:
    std::vector<Column> kept;
    std::uint64_t keptVersion = 0;
    int keptColumns = 0;
    bool hasKept = false;
    int computeCount = 0;
};
