#include "SampleFileReader.h"

#include <algorithm>
#include <cmath>

#include "../files/RegularFiles.h"
#include "../files/SampleFileIntegrity.h"

namespace SampleFileReader
{
namespace
{
/** A broken header can claim any size: refuse what no sample of a kick can be, before
    allocating for it. */
bool claimsPlausibleSize (const juce::AudioFormatReader& reader)
{
    const auto numChannels = (int) reader.numChannels;
    const auto length = reader.lengthInSamples;
    const auto rate = reader.sampleRate;

    return numChannels >= 1 && numChannels <= maxChannels && std::isfinite (rate) && rate > 0.0 && length >= 1
           && (double) length <= maxSeconds * rate && length <= maxValues / numChannels;
}

/** Whether every value is a number that can be played: float files can hold NaN, infinity or
    values so large that the first gain or filter after them overflows. */
bool isPlayable (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* data = audio.getReadPointer (c);

        if (!std::all_of (data, data + audio.getNumSamples(),
                          [] (float x) { return std::isfinite (x) && std::abs (x) <= maxMagnitude; }))
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<LayerSample> read (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    if (!RegularFiles::isRegularFile (file))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr || !claimsPlausibleSize (*reader) || !SampleFileIntegrity::holdsAnnouncedAudio (file, *reader))
        return nullptr;

    const auto length = (int) reader->lengthInSamples;
    auto sample = std::make_unique<LayerSample>();
    sample->audio.setSize ((int) reader->numChannels, length);

    if (!reader->read (&sample->audio, 0, length, 0, true, true) || !isPlayable (sample->audio))
        return nullptr;

    sample->fileRate = reader->sampleRate;
    sample->file = file.getFullPathName();
    return sample;
}
} // namespace SampleFileReader
