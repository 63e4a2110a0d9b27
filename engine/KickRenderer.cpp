/*
 * Renders the kick offline by feeding the processor one block of events after another and
 * collecting its output. Both render methods bracket the work with beginOfflineRender and
 * endOfflineRender, which must stay paired. With a length given, renderLength fills exactly that
 * many samples; otherwise renderBlocks runs until the processor falls silent and its tail has
 * passed, or the time limit is reached. The file methods write the same buffers out as WAV.
 */
#include "KickRenderer.h"

#include "../files/FileReplacement.h"
#include "ThudcraftAudioProcessor.h"

namespace
{
constexpr int renderChannels = 2;

int lastEventPosition (const juce::MidiBuffer& events)
{
    return events.isEmpty() ? 0 : events.getLastEventTime();
}

/** Copies the events of [start, start + length) into block, at their offsets inside it. */
void takeBlockEvents (const juce::MidiBuffer& events, int start, int length, juce::MidiBuffer& block)
{
    block.clear();
    // The negative offset makes times relative to the block: with a start of 512, an event at 700
    // lands at 188.
    block.addEvents (events, start, length, -start);
}
} // namespace

// At least one sample per block, since the render loops advance by this amount and would never end
// with 0.
KickRenderer::KickRenderer (ThudcraftAudioProcessor& p, int samplesPerBlock) :
    processor (p), blockSamples (juce::jmax (1, samplesPerBlock))
{
}

double KickRenderer::renderRate() const
{
    const auto rate = processor.getSampleRate();
    return rate > 0.0 ? rate : fallbackRate;
}

juce::AudioBuffer<float> KickRenderer::renderNote (int note)
{
    juce::MidiBuffer events;
    // The mask keeps the note in the MIDI range of 0 to 127.
    events.addEvent (juce::MidiMessage::noteOn (1, note & 0x7f, noteVelocity), 0);

    juce::AudioBuffer<float> output;
    processor.beginOfflineRender (false);
    renderBlocks (events, output);
    processor.endOfflineRender();
    return output;
}

juce::AudioBuffer<float> KickRenderer::renderSequence (const juce::MidiBuffer& events, int lengthSamples)
{
    juce::AudioBuffer<float> output;
    processor.beginOfflineRender (true);

    if (lengthSamples > 0)
        renderLength (events, output, lengthSamples);
    else
        renderBlocks (events, output);

    processor.endOfflineRender();
    return output;
}

void KickRenderer::renderLength (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output, int lengthSamples)
{
    output.setSize (renderChannels, lengthSamples);
    juce::AudioBuffer<float> block (renderChannels, blockSamples);
    juce::MidiBuffer blockEvents;

    for (int position = 0; position < lengthSamples; position += blockSamples)
    {
        // A length of 1000 with blocks of 512 gives blocks of 512 and 488.
        const auto n = std::min (blockSamples, lengthSamples - position);
        block.setSize (renderChannels, n, false, false, true);
        block.clear();
        takeBlockEvents (events, position, n, blockEvents);
        processor.processBlock (block, blockEvents);

        for (int c = 0; c < renderChannels; ++c)
            output.copyFrom (c, position, block, c, 0, n);
    }
}

void KickRenderer::renderBlocks (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output)
{
    const auto rate = renderRate();
    const auto lastEvent = lastEventPosition (events);
    const auto limit = lastEvent + (int) (rate * maxRenderSeconds);
    const auto tailSamples = (int) (processor.getTailLengthSeconds() * rate);

    // The last block may start just below the limit and run past it, so there is room for one
    // block more.
    output.setSize (renderChannels, limit + blockSamples);
    juce::AudioBuffer<float> block (renderChannels, blockSamples);
    juce::MidiBuffer blockEvents;
    int tail = -1;
    int position = 0;

    while (position < limit)
    {
        block.clear();
        takeBlockEvents (events, position, blockSamples, blockEvents);
        processor.processBlock (block, blockEvents);

        for (int c = 0; c < renderChannels; ++c)
            output.copyFrom (c, position, block, c, 0, blockSamples);

        position += blockSamples;

        // An event exactly at position belongs to the next block, so silence does not count until
        // that block has been rendered.
        if (position <= lastEvent || !processor.isSilent())
            continue;

        if (tail < 0)
            tail = tailSamples;

        // The block just rendered counts towards the tail: 1000 tail samples with blocks of 512
        // leave 488, then -24, so one more block follows.
        tail -= blockSamples;

        if (tail <= 0)
            break;
    }

    // Cuts the buffer to what was rendered and keeps its contents.
    output.setSize (renderChannels, position, true, false, true);
}

bool KickRenderer::renderNoteToFile (const juce::File& file, int note)
{
    return FileReplacement::replaceWithWav (file, renderNote (note), renderRate(), wavBitsPerSample);
}

bool KickRenderer::renderSequenceToFile (const juce::File& file, const juce::MidiBuffer& events, int lengthSamples)
{
    return FileReplacement::replaceWithWav (file, renderSequence (events, lengthSamples), renderRate(), wavBitsPerSample);
}
