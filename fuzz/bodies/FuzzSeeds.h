#pragma once

#include <juce_core/juce_core.h>

#include "effects/FxChainParams.h"

/** The seed corpus of the fuzz targets: a few tiny, generated inputs per target that reach deep
    into the code (a complete preset, ten-frame audio files of every format, settings lists). */
namespace FuzzSeeds
{
/** Writes every target's seeds into root/<target>/, replacing files of the same name. False
    when a file cannot be written. */
bool writeAll (const juce::File& root);

/** A chain whose slots hold the effects from firstType on, switched on, at full mix and with
    every parameter at its default. */
[[nodiscard]] FxChainParams effectChain (int firstType);

/** Frames of silent MPEG-1 layer III audio (mono, 44.1 kHz, 128 kbit/s). */
[[nodiscard]] juce::MemoryBlock silentMp3 (int numFrames);
} // namespace FuzzSeeds
