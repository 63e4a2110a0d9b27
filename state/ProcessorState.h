#pragma once

#include <array>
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

/** What a processor's session (KickSession, on the library floor) holds that the state block,
    the presets and the undo history read and write from this floor: the preset's path and the
    layer locks, kept in the block, and the linked library, which the block's sample paths are
    relative to. None of it is sound, so the processor holds none of it. */
struct SessionPart
{
    /** The preset file the kick was last loaded from, empty for none. */
    juce::String presetPath;

    /** Per layer, whether RANDOM leaves its sample alone. */
    std::array<bool, Layer::numLayers> lockedLayers{};

    /** The library path as stored, linked or not. */
    juce::String libraryPath;

    /** The linked library folder, or the empty path when libraryPath is not an absolute path to
        an existing directory. */
    [[nodiscard]] juce::File linkedLibrary() const;
};

/** The state element for the processor and its session as they are now. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> createState (const ThudcraftAudioProcessor& processor,
                                                             const SessionPart& session);

/** Brings a state element back into the processor and the session's preset path and locks (the
    library stays), tells the host of the parameters that changed and an open editor to refresh.
    False, and nothing changes, for an element that is not a Thudcraft state. */
bool restoreState (ThudcraftAudioProcessor& processor, SessionPart& session, const juce::XmlElement& state);

/** Writes the state block. */
void write (ThudcraftAudioProcessor& processor, const SessionPart& session, juce::MemoryBlock& block);

/** Reads a state block; an empty block, or one this program did not write, changes nothing. */
void read (ThudcraftAudioProcessor& processor, SessionPart& session, const void* data, int sizeInBytes);
} // namespace ProcessorState
