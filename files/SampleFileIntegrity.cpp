#include "SampleFileIntegrity.h"

#include <cstring>
#include <optional>

namespace SampleFileIntegrity
{
namespace
{
constexpr int id3HeaderBytes = 10;
constexpr int id3FooterFlag = 0x10;
constexpr int flacBlockHeaderBytes = 4;
constexpr int flacLastBlockFlag = 0x80;

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName();
}

bool isFlac (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == juce::FlacAudioFormat().getFormatName();
}

/** Skips an ID3v2 tag (its size is four 7-bit bytes) if the stream starts with one. */
bool skipId3Tag (juce::InputStream& in)
{
    juce::uint8 header[id3HeaderBytes] = {};

    if (in.read (header, id3HeaderBytes) != id3HeaderBytes || std::memcmp (header, "ID3", 3) != 0)
        return in.setPosition (0);

    const auto size =
        (juce::int64) (header[6] & 0x7f) << 21 | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f);
    const auto footer = (header[5] & id3FooterFlag) != 0 ? id3HeaderBytes : 0;
    return in.setPosition (id3HeaderBytes + size + footer);
}

/** Where the audio frames of FLAC data begin: after an optional ID3v2 tag, "fLaC" and the chain
    of metadata blocks. No value when the data does not start like a FLAC stream; a position at
    or beyond the end when it ends inside its metadata. */
std::optional<juce::int64> flacAudioStart (juce::InputStream& in)
{
    char marker[4] = {};

    if (!skipId3Tag (in) || in.read (marker, 4) != 4 || std::memcmp (marker, "fLaC", 4) != 0)
        return std::nullopt;

    // Each block: a type byte whose top bit marks the last block, then a 24-bit length.
    for (auto position = in.getPosition();;)
    {
        juce::uint8 header[flacBlockHeaderBytes] = {};

        if (in.read (header, flacBlockHeaderBytes) != flacBlockHeaderBytes)
            return in.getTotalLength();

        position += flacBlockHeaderBytes + (header[1] << 16 | header[2] << 8 | header[3]);

        if ((header[0] & flacLastBlockFlag) != 0 || position >= in.getTotalLength())
            return position;

        in.setPosition (position);
    }
}
} // namespace

bool holdsAnnouncedAudio (const juce::File& file, const juce::AudioFormatReader& reader)
{
    if (isUncompressed (reader))
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
        return bytesPerFrame > 0 && reader.lengthInSamples <= file.getSize() / bytesPerFrame;
    }

    if (isFlac (reader))
    {
        juce::FileInputStream in (file);

        if (!in.openedOk())
            return false;

        const auto audioStart = flacAudioStart (in);
        return !audioStart.has_value() || *audioStart < in.getTotalLength();
    }

    return true;
}
} // namespace SampleFileIntegrity
