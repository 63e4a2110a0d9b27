/*
 * Generates the seed files: writeAll() runs one writer per target folder, chained with && so that
 * the first failure stops the rest. Each seed is built in the layout its target takes apart: plain
 * text for presets and settings lists, a selector byte before the audio file for the sample
 * loader, and makeInput()'s layout for the render command. Only the full preset needs a processor,
 * which it takes from a FuzzKick of its own.
 */
#include "FuzzSeeds.h"

#include <cmath>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FuzzKick.h"
#include "FuzzScratch.h"
#include "RenderCommandFuzz.h"
#include "SampleLoaderFuzz.h"
#include "effects/EffectParamInfo.h"
#include "state/StateDocument.h"

namespace FuzzSeeds
{
namespace
{
constexpr int seedFrames = 10;
constexpr double seedRate = 44100.0;
// The quotient is about 417.96; a frame without the padding byte takes it rounded down.
constexpr int mp3FrameBytes = 417; // 144 * 128000 / 44100, no padding
constexpr int mp3SeedFrames = 4;

// The channel number multiplies the phase step (0.7 radians a frame on the first, 1.4 on the
// second), so the channels of a stereo seed differ and swapped or merged channels would show.
juce::AudioBuffer<float> tenFrames (int channels)
{
    juce::AudioBuffer<float> audio (channels, seedFrames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < seedFrames; ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (0.7 * (i + 1) * (c + 1)));

    return audio;
}

juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, int bitsPerSample)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer owns the stream, and destroying both completes the
        // file and trims the block to the bytes written. Returning bytes while the writer still
        // lived could give an unfinished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (bytes, false), seedRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return {};
    }
    return bytes;
}

bool writeSampleSeed (const juce::File& folder, const juce::String& name, const juce::String& extension,
                      const juce::MemoryBlock& file)
{
    // An empty block is how encode() reports a failure, so it must not become a seed that holds
    // nothing but the selector.
    if (file.isEmpty())
        return false;

    juce::MemoryBlock seed;
    // The target reads its first byte as the selector and hands only the rest to the loader, so
    // this byte has to come first.
    const auto selector = SampleLoaderFuzz::selectorFor (extension);
    seed.append (&selector, 1);
    seed.append (file.getData(), file.getSize());
    return FuzzScratch::writeBytes (folder.getChildFile (name), seed.getData(), seed.getSize());
}

bool writeText (const juce::File& file, const juce::String& text)
{
    // The byte count leaves out the terminator, so empty text gives an empty file and not one zero
    // byte.
    return FuzzScratch::writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** A preset of the kick with every effect in some chain and every value away from its default,
    as a preset save writes it: its samples are the kicks of the library. */
bool writeFullPreset (const juce::File& target)
{
    FuzzKick kick;

    if (!kick.isReady())
        return false;

    auto& processor = kick.getProcessor();

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        auto& params = processor.layer (index).params;
        // The values vary with the layer, so that mixed-up layers would show: layer 0 gets -1.5
        // dB, pan -0.2 and pitch -2, layer 4 gets -5.5 dB, pan 0.2 and pitch 2.
        params.gainDb = -1.5f - (float) index;
        params.pan = 0.1f * (float) (index - 2);
        params.pitch = (float) index - 2.0f;
        params.fine = 10.0f * (float) index;
        params.delayMs = (float) index;
        // The modulo spreads the engines over the layers and keeps the index below
        // numPitchEngineTypes however many layers there are.
        params.pitchEngine = index % numPitchEngineTypes;
    }

    // One chain holds at most numSlots consecutive effect types, so the two layer chains start at
    // different types to cover more of them.
    processor.layer (0).chain.load (effectChain (distortionEffect));
    processor.layer (1).chain.load (effectChain (delayEffect));
    processor.masterFxChain().load (effectChain (distortionEffect));

    // Read only after the layers and chains are set, or the preset would miss them. The knobs are
    // then applied to this value alone, which is what the document is made from.
    auto value = processor.kick();
    MasterKnobs{ 1.0f, -20.0f, 0.1f, 0.05f, 1.2f, 300.0f }.applyTo (value.master);
    const auto document = StateDocument::createDocument (value, kick.getLibrary());
    return writeText (target, document->toString());
}

bool writePresetSeeds (const juce::File& folder)
{
    // Beside the full preset come a root with no children and numbers that parse as text but
    // cannot be used: nan, inf and 1e40, which is beyond the largest float (about 3.4e38).
    return writeFullPreset (folder.getChildFile ("full.tcpreset"))
           && writeText (folder.getChildFile ("empty-root.tcpreset"), "<ThudcraftPreset/>")
           && writeText (folder.getChildFile ("bad-numbers.tcpreset"),
                         "<ThudcraftPreset><Layer index=\"1\" file=\"%LibraryPath%\\Punch\\kick.wav\" gainDb=\"nan\" "
                         "pitch=\"1e40\" attackMs=\"inf\"><FxChain><Slot index=\"0\" type=\"6\" enabled=\"1\" mix=\"-inf\" "
                         "p0=\"nan\"/></FxChain></Layer><MasterKnobs pitchSemi=\"-1e40\" stretchRatio=\"nan\"/>"
                         "</ThudcraftPreset>");
}

bool writeSampleSeeds (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    // Each extension must be one the sample target lists, because selectorFor() answers 0 for an
    // unknown one and the file would be loaded under the wrong extension. The MP3 is assembled by
    // hand since JUCE has no built-in MP3 encoder.
    return writeSampleSeed (folder, "wav-pcm16", ".wav", encode (wav, tenFrames (1), 16))
           && writeSampleSeed (folder, "wav-float32", ".wav", encode (wav, tenFrames (2), 32))
           && writeSampleSeed (folder, "aiff-pcm24", ".aiff", encode (aiff, tenFrames (2), 24))
           && writeSampleSeed (folder, "flac-pcm16", ".flac", encode (flac, tenFrames (2), 16))
           && writeSampleSeed (folder, "mp3-silence", ".mp3", silentMp3 (mp3SeedFrames));
}

bool writeInput (const juce::File& file, const juce::StringArray& args, const juce::String& preset)
{
    const auto input = RenderCommandFuzz::makeInput (args, preset);
    return FuzzScratch::writeBytes (file, input.getData(), input.getSize());
}

bool writeRenderCommandSeeds (const juce::File& folder)
{
    const juce::String onePunch ("<ThudcraftPreset><Layer index=\"1\" file=\"%LibraryPath%\\Punch\\kick.wav\"/>"
                                 "</ThudcraftPreset>");
    // FuzzKick puts no gone.wav into its library, so this preset refers to a sample that cannot be
    // found.
    const juce::String missing ("<ThudcraftPreset><Layer index=\"4\" file=\"%LibraryPath%\\Sub\\gone.wav\"/>"
                                "</ThudcraftPreset>");

    // The numbers stay within the target's limits, or confine() would skip the seed: 60-61 is two
    // notes, a block of 64 is above the minimum of 32, and 48000 is below the maximum rate.
    return writeInput (folder.getChildFile ("one-note"), { "@PRESET", "--library", "@LIB", "--note", "48", "--out", "@OUT" },
                       onePunch)
           && writeInput (folder.getChildFile ("range"),
                          { "@PRESET", "--library", "@LIB", "--notes", "60-61", "--block", "64", "--out", "@OUTDIR" }, onePunch)
           && writeInput (folder.getChildFile ("missing-sample"), { "@PRESET", "--library", "@LIB", "--out", "@OUT" }, missing)
           && writeInput (folder.getChildFile ("allow-missing"),
                          { "@PRESET", "--library", "@LIB", "--allow-missing", "--rate", "48000", "--out", "@OUT" }, missing)
           && writeInput (folder.getChildFile ("out-is-the-preset"), { "@PRESET", "--out", "@PRESET" }, onePunch)
           && writeInput (folder.getChildFile ("help"), { "--help" }, {});
}

bool writeLibrarySeeds (const juce::File& folder)
{
    // Between them the texts hold CRLF, a lone LF and a lone CR, a blank line, a path that climbs
    // with "..", and a number with space around it.
    return writeText (folder.getChildFile ("folders"), "Basic\r\n(USER)\r\nKicks\r\n  \r\n../Punch")
           && writeText (folder.getChildFile ("paths"), "/tmp\r\n/nowhere/kick.wav\n/tmp\r")
           && writeText (folder.getChildFile ("scale"), " 0.7500\r\n") && writeText (folder.getChildFile ("empty"), {});
}
} // namespace

FxChainParams effectChain (int firstType)
{
    FxChainParams chain{};

    // Stops at the last slot or the last effect type, whichever comes first; slots not reached
    // keep the zero values from the initialiser.
    for (int slot = 0; slot < FxChainParams::numSlots && firstType + slot < numEffectTypes; ++slot)
    {
        const auto i = (size_t) slot;
        chain.types[i] = firstType + slot;
        chain.enabled[i] = true;
        chain.mix[i] = 1.0f;

        for (int j = 0; j < maxEffectParameters; ++j)
            chain.params[i][(size_t) j] = getEffectParamInfo (chain.types[i], j).defaultValue;
    }

    return chain;
}

juce::MemoryBlock silentMp3 (int numFrames)
{
    // Frame header: sync, MPEG-1 layer III without CRC, 128 kbit/s, 44.1 kHz, mono. The side
    // information and main data that follow are all zero: every granule decodes to silence.
    constexpr unsigned char header[] = { 0xff, 0xfb, 0x90, 0xc4 };
    juce::MemoryBlock bytes;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        bytes.append (header, sizeof (header));
        // With the 4 header bytes, 413 zeros fill the frame to 417, so the next header starts
        // where a decoder expects it. The four seed frames make 1668 bytes.
        juce::MemoryBlock zeros ((size_t) mp3FrameBytes - sizeof (header), true);
        bytes.append (zeros.getData(), zeros.getSize());
    }

    return bytes;
}

bool writeAll (const juce::File& root)
{
    // The folder names must equal the target names in FuzzTargets, as a target's corpus folder is
    // found by its name.
    return writePresetSeeds (root.getChildFile ("preset_reader")) && writeSampleSeeds (root.getChildFile ("sample_loader"))
           && writeLibrarySeeds (root.getChildFile ("library_files"))
           && writeRenderCommandSeeds (root.getChildFile ("render_command"));
}
} // namespace FuzzSeeds
