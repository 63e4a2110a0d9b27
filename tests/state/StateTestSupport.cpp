#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace statetest
{
juce::String compareWavFiles (const juce::File& a, const juce::File& b)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> ra (formats.createReaderFor (a)), rb (formats.createReaderFor (b));

    if (ra == nullptr || rb == nullptr)
        return "cannot read " + (ra == nullptr ? a : b).getFullPathName();

    if (ra->lengthInSamples != rb->lengthInSamples || ra->numChannels != rb->numChannels || ra->sampleRate != rb->sampleRate)
        return "formats differ: " + juce::String (ra->lengthInSamples) + " vs " + juce::String (rb->lengthInSamples) + " frames";

    const auto length = (int) ra->lengthInSamples;
    juce::AudioBuffer<float> da ((int) ra->numChannels, length), db ((int) rb->numChannels, length);
    ra->read (&da, 0, length, 0, true, true);
    rb->read (&db, 0, length, 0, true, true);

    for (int ch = 0; ch < da.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
            if (da.getSample (ch, i) != db.getSample (ch, i))
                return "channel " + juce::String (ch) + " differs at sample " + juce::String (i);

    return {};
}

float peakOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return -1.0f;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio.getMagnitude (0, audio.getNumSamples());
}

void prepare (ThudcraftAudioProcessor& processor, double rate, int blockSize)
{
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

juce::File writeText (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}
juce::File makeParent (const juce::File& file)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    return file;
}
} // namespace statetest
