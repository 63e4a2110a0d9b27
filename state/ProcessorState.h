#pragma once

#include <memory>

#include "../engine/ThudcraftAudioProcessor.h"

/** The host's state block: everything a host project or the standalone application needs to
    bring the kick back as it was.

    The block is JUCE's binary wrapper around one XML element, "ThudcraftState", holding the state
    document of the kick (as a preset stores it) and what a preset leaves out: the output volume,
    the preset's path, the layer locks, Loop on Hold and its tempo, the interrupt fade and the
    sidechain trigger. Samples are stored as in a preset, relative to the linked library when
    they lie in it. Message thread only.
*/
namespace ProcessorState
{
constexpr const char* rootTag = "ThudcraftState";
constexpr int formatVersion = 1;

/** The state element for the processor as it is now. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> createState (const ThudcraftAudioProcessor& processor);

/** Brings a state element back into the processor, tells the host of the parameters that
    changed and an open editor to refresh. False, and nothing changes, for an element that is not
    a Thudcraft state. */
bool restoreState (ThudcraftAudioProcessor& processor, const juce::XmlElement& state);

/** Writes the state block. */
void write (ThudcraftAudioProcessor& processor, juce::MemoryBlock& block);

/** Reads a state block; an empty block, or one this program did not write, changes nothing. */
void read (ThudcraftAudioProcessor& processor, const void* data, int sizeInBytes);

/** The two functions above, for the processor's constructor. */
[[nodiscard]] ThudcraftAudioProcessor::StateBlockCodec codec();
} // namespace ProcessorState
