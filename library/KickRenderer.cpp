/*
 * Plays single notes through the processor as fast as it can run and writes the output to WAV
 * files. A render borrows the live processor: renderNoteToFile suspends it, clears its voices and
 * hold loop, lets renderBlocks drive processBlock, then clears up again and resumes.
 * exportToFolder repeats this for one note after another and turns the number of failures into a
 * message and a colour.
 */
#include "KickRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "../engine/ThudcraftAudioProcessor.h"

namespace KickRenderer
{
namespace
{
constexpr double fallbackRate = 44100.0;
constexpr int streamBufferBytes = 32768;
constexpr juce::uint8 renderVelocity = 127;
const juce::Colour failureColour{ 0xffff4500 };
const juce::Colour successColour{ 0xff94a3b8 };

bool anyVoiceActive (ThudcraftAudioProcessor& processor)
{
    for (auto& layer : processor.layers)
        if (layer->voiceA.active || layer->voiceB.active)
            return true;

    return false;
}

void resetAllVoices (ThudcraftAudioProcessor& processor)
{
    for (auto& layer : processor.layers)
        layer->resetVoices();
}

/** Runs blocks of the note through the processor into the writer. */
void renderBlocks (ThudcraftAudioProcessor& processor, juce::AudioFormatWriter& writer, int note, double rate)
{
    // At 44100 Hz the limit is 882000 samples, which the loop rounds up to 1723 whole blocks.
    const auto limit = (int) (rate * maxRenderSeconds);
    juce::AudioBuffer<float> audio (2, renderBlockSamples);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note & 0x7f, renderVelocity), 0);
    // Negative means the tail has not begun; it is set once, after the first block that ends with
    // no active voice.
    int tail = -1;

    for (int position = 0; position < limit; position += renderBlockSamples)
    {
        audio.clear();
        processor.processBlock (audio, midi);
        // The note-on belongs to the first block only; left in the buffer, it would start the note
        // again in each block.
        midi.clear();
        writer.writeFromAudioSampleBuffer (audio, 0, renderBlockSamples);

        if (anyVoiceActive (processor))
            continue;

        if (tail < 0)
            tail = (int) (processor.getTailLengthSeconds() * rate);

        // The block just written already counts towards the tail. A tail of 22050 samples takes 44
        // blocks including this one, and a tail of 0 ends the render here.
        tail -= renderBlockSamples;

        if (tail <= 0)
            break;
    }
}
} // namespace

bool renderNoteToFile (ThudcraftAudioProcessor& processor, const juce::File& file, int note)
{
    const auto rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : fallbackRate;

    // A FileOutputStream opens an existing file at its end, so an old export has to go first or
    // the new audio would be appended to it.
    file.deleteFile();
    file.getParentDirectory().createDirectory();

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (!stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, juce::AudioChannelSet::stereo(), exportBitsPerSample, {}, 0));

    // The writer takes the stream over only on success, so here the unique_ptr still closes it.
    // The processor has not been touched yet and needs no restoring.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    processor.suspendProcessing (true);
    auto& loop = processor.loop;
    const bool loopWasOn = loop.loopOnHold;
    // The render sends no note-off, so looping on hold is switched off for its duration and put
    // back afterwards.
    loop.loopOnHold = false;
    loop.stopHold();
    resetAllVoices (processor);

    renderBlocks (processor, *writer, note, rate);

    // Destroying the writer completes the WAV header and closes the file.
    writer = nullptr;
    // Clears what the render left in the voices before live audio resumes.
    resetAllVoices (processor);
    loop.loopOnHold = loopWasOn;
    loop.stopHold();
    processor.suspendProcessing (false);
    return true;
}

juce::String exportNoteName (int note)
{
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Note 70 gives index 10 and octave 70 / 12 - 2 = 3, so "Bb3".
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2);
}

juce::String exportFileName (int note)
{
    return "Thudcraft_Export_" + exportNoteName (note) + ".wav";
}

juce::Array<int> exportNotes (bool twoNotes)
{
    if (twoNotes)
        return { 60, 72 };

    juce::Array<int> notes;
    // Both ends are included, which makes 25 notes.
    for (int note = 57; note <= 81; ++note)
        notes.add (note);
    return notes;
}

ExportResult exportToFolder (ThudcraftAudioProcessor& processor, const juce::File& folder, bool twoNotes)
{
    ExportResult result;

    for (auto note : exportNotes (twoNotes))
        if (!renderNoteToFile (processor, folder.getChildFile (exportFileName (note)), note))
            ++result.failures;

    if (result.failures > 0)
    {
        result.colour = failureColour;
        result.text = juce::String (result.failures) + " file(s) could not be written - remaining notes were exported anyway.";
    }
    else
    {
        result.colour = successColour;
        result.text =
            juce::String (twoNotes ? "Export finished (C3 + C4): " : "Full export finished (A2-A4): ") + folder.getFullPathName();
    }

    return result;
}
} // namespace KickRenderer
