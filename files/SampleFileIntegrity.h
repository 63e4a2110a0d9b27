#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Whether a sample file really holds the audio its header announces.

    A file cut short inside its header can still parse: JUCE's AIFF reader then announces the
    length from its "COMM" chunk and reads header bytes as audio, its FLAC reader announces the
    length from STREAMINFO and fills it with silence. Neither is a sample. */
namespace SampleFileIntegrity
{
/** False when the uncompressed audio a WAV or AIFF reader announces does not fit in the file, or
    a FLAC file ends within its metadata blocks, before any audio frame. True for other formats,
    whose readers find their frames or fail by themselves. */
[[nodiscard]] bool holdsAnnouncedAudio (const juce::File& file, const juce::AudioFormatReader& reader);
} // namespace SampleFileIntegrity
