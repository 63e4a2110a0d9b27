#pragma once

#include <optional>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** The one way Thudcraft replaces a file: the new content goes into a hidden partial file beside
    the target, every write, the flush to disk and the close are checked, the size is read back,
    and only then is the partial file renamed over the target. A reader, a crash or a full disk
    therefore never leaves a half-written file under the target's name, and on any failure the
    old file is byte-identical and the caller is told.

    Partial files are named ".<target name>.<process id>-<random>.partial", so no listing of
    samples or presets matches them, and a later start can tell whose they were. */
namespace FileReplacement
{
inline constexpr const char* partialExtension = ".partial";

/** Replaces the target with the bytes, creating its folder. False, with the old file untouched
    and no partial file left, when anything fails (the target is a folder, the folder cannot be
    made or written, the disk is full). An existing target keeps its permissions. */
bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

/** Replaces the target with the block's bytes; see replaceWithData. */
bool replaceWithData (const juce::File& target, const juce::MemoryBlock& data);

/** The audio as the bytes of a WAV file; no value when no writer takes the format. */
[[nodiscard]] std::optional<juce::MemoryBlock> encodeWav (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                          int bitsPerSample);

/** Replaces the target with the audio as a WAV file; see replaceWithData. */
bool replaceWithWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

/** Whether a file is a partial file of a replacement, ours or one JUCE's temporary files leave
    ("<name>_temp<hex>.<ext>", hidden or not). Such a file is never a sample or a preset. */
[[nodiscard]] bool isPartialFile (const juce::File& file);

/** Deletes the partial files that a replacement killed before its rename left in a folder and its
    sub-folders down to maxDepth (symlinked folders are not entered): ours whose process has ended
    or that are older than an hour, and JUCE's older than an hour. Returns how many were deleted. */
int removeLeftovers (const juce::File& folder, int maxDepth);
} // namespace FileReplacement
