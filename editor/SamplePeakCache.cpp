/*
 * Looks a path up in the map and, on a miss, has the file resolved, read and reduced to peaks,
 * then stores the result under the path's string.
 */
#include "SamplePeakCache.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "../files/LibraryFolder.h"

const std::vector<float>& SamplePeakCache::getPeaks (const juce::String& path)
{
    const auto key = path.toStdString();

    if (const auto found = peaksByPath.find (key); found != peaksByPath.end())
        return found->second;

    // An empty result is stored too, so an unreadable file is not tried again. References into a
    // std::map survive later insertions.
    return peaksByPath.emplace (key, readPeaks (LibraryFolder::absoluteFile (path))).first->second;
}

std::vector<float> SamplePeakCache::readPeaks (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples < 1)
        return {};

    const auto length = reader->lengthInSamples;
    // 100 samples give chunks of 2: the first 39 cover 78 and the last takes 22. With 10 samples
    // the minimum of 1 fills ten chunks, and the sizes after that are zero or negative.
    const auto chunk = std::max (length / numPeaks, (juce::int64) 1);
    std::vector<float> peaks ((size_t) numPeaks, 0.0f);

    for (int j = 0; j < numPeaks; ++j)
    {
        // The last chunk takes the rest; files shorter than the peak count leave trailing chunks empty.
        const auto start = (juce::int64) j * chunk;
        const auto size = j == numPeaks - 1 ? length - start : std::min (chunk, length - start);

        if (size <= 0)
            continue;

        float lowLeft = 0.0f, highLeft = 0.0f, lowRight = 0.0f, highRight = 0.0f;
        reader->readMaxLevels (start, size, lowLeft, highLeft, lowRight, highRight);
        peaks[(size_t) j] = std::max ({ std::abs (lowLeft), std::abs (highLeft), std::abs (lowRight), std::abs (highRight) });
    }

    return peaks;
}
