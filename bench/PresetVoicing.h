#pragma once

#include <juce_core/juce_core.h>

/** How one preset of a library sounds: its tail and length at C3, the preview note, and its
    loudest note over the full export. Shared by the starter kit's benchmark and its tests. */
struct PresetVoicing
{
    double tailHz = 0.0;
    double lengthSeconds = 0.0;
    float previewPeakDb = -120.0f;
    int loudestNote = 0;
    float loudestPeakDb = -120.0f;

    static constexpr double rate = 44100.0;

    /** Loads the preset into a fresh processor at 44.1 kHz and renders it at every note. */
    [[nodiscard]] static PresetVoicing measure (const juce::File& library, const juce::File& presetFile);
};
