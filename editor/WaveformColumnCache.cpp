/*
 * Reduces a sample's first channel to one minimum and maximum per pixel column and keeps the last
 * result, so repaints with the same version and width skip the scan.
 */
#include "WaveformColumnCache.h"

#include <algorithm>

int WaveformColumnCache::samplesPerColumn (int length, int columns) noexcept
{
    // 1000 samples over 300 columns give 3 each, so 900 are drawn.
    return std::max (length / std::max (columns, 1), 1);
}

std::vector<WaveformColumnCache::Column> WaveformColumnCache::computeColumns (const juce::AudioBuffer<float>& audio, int columns)
{
    const auto n = audio.getNumSamples();

    if (n <= 0 || audio.getNumChannels() == 0 || columns <= 0)
        return {};

    const auto perColumn = samplesPerColumn (n, columns);
    const auto* data = audio.getReadPointer (0);
    std::vector<Column> result ((size_t) columns);

    for (int j = 0; j < columns; ++j)
    {
        // With fewer samples than columns, the start is held at n and the columns past the end
        // keep 0 and 0.
        const auto first = std::min (j * perColumn, n);
        const auto count = std::min (perColumn, n - first);

        if (count <= 0)
            continue;

        const auto extremes = juce::FloatVectorOperations::findMinAndMax (data + first, count);
        result[(size_t) j] = { std::min (0.0f, extremes.getStart()), std::max (0.0f, extremes.getEnd()) };
    }

    return result;
}

const std::vector<WaveformColumnCache::Column>& WaveformColumnCache::columnsFor (const juce::AudioBuffer<float>& audio,
                                                                                 std::uint64_t sampleVersion, int columns)
{
    // The audio itself is not compared. The returned reference shows new contents after the next
    // recomputation.
    if (!hasKept || sampleVersion != keptVersion || columns != keptColumns)
    {
        kept = computeColumns (audio, columns);
        keptVersion = sampleVersion;
        keptColumns = columns;
        hasKept = true;
        ++computeCount;
    }

    return kept;
}
