#pragma once

#include <map>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

/** Waveform overviews of sample files for the sample browser: each file's length split into 40
    chunks, each chunk's peak level being the largest absolute value of its first two channels.
    A file is read the first time its path is asked for and kept until the cache is destroyed, so
    scrolling a list costs only drawing. */
class SamplePeakCache
{
public:
    static constexpr int numPeaks = 40;

    /** The peaks of a sample: 40 levels, or none when the file cannot be read or holds no
        samples. */
    const std::vector<float>& getPeaks (const juce::String& path);

    /** Reads a file's peaks without caching them. */
    [[nodiscard]] static std::vector<float> readPeaks (const juce::File& file);

private:
    std::map<std::string, std::vector<float>> peaksByPath;
};
