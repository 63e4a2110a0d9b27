#pragma once

#include <functional>

#include <juce_core/juce_core.h>

/** The starter kit: synthesized samples for every layer and presets built from them, with their
    rendered previews, so that a freshly linked library has something to play. Writing never
    replaces a complete file: only the kit's own files that an earlier run left incomplete (a
    sample cut short, a preset that does not parse, a preview that does not read back) are
    written again. Message thread (or any single thread without a running audio
    device): presets are built and rendered on private processors. */
namespace StarterKit
{
constexpr juce::uint32 defaultSeed = 1;

/** What writing the kit did. */
struct Report
{
    int samplesWritten = 0;
    int presetsWritten = 0;
    int previewsWritten = 0;
    int filesSkipped = 0;          // already there and complete, left alone
    juce::StringArray failedFiles; // relative to the library: what could not be written

    [[nodiscard]] int failures() const noexcept { return failedFiles.size(); }

    /** One line for the user. */
    [[nodiscard]] juce::String describe() const;
};

/** Whether any of the library's five layer folders holds a sample, at any depth. */
[[nodiscard]] bool layerFoldersHoldSamples (const juce::File& library);

/** Told the share of the kit's files done so far, 0 to 1, after each file. */
using Progress = std::function<void (double)>;

/** Writes the kit into the library (creating its folders), skipping every complete file. */
Report writeKit (const juce::File& library, juce::uint32 seed = defaultSeed, const Progress& onProgress = {});

/** Writes the kit only when no layer folder holds a sample yet: a new, empty library. */
Report fillIfEmpty (const juce::File& library, juce::uint32 seed = defaultSeed);
} // namespace StarterKit
