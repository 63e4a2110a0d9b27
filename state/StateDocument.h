#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../engine/Kick.h"
#include "MasterKnobs.h"

/** The XML document that holds a whole kick: root "ThudcraftPreset" with five "Layer" elements
    (each with its "FxChain"), the "MasterFxChain" and the "MasterKnobs".

    Sample paths inside the sample library are stored relative to it, behind the token
    "%LibraryPath%", so a library that moves keeps its presets working. The library folder is
    passed in by the caller; it counts only when it is an existing directory. Message thread only.
*/
namespace StateDocument
{
constexpr const char* rootTag = "ThudcraftPreset";
constexpr const char* libraryToken = "%LibraryPath%";

/** Which elements a document holds besides the layers. */
struct Parts
{
    bool masterChain = true;
    bool masterKnobs = true;
};

/** Builds the document for a kick: its layers, and its master chain and knobs as parts says. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> createDocument (const Kick& kick, const juce::File& libraryFolder,
                                                                Parts parts = {});

/** Writes the document to a file, replacing it whole. False, with any old file untouched, when it
    could not be written. */
bool writePresetFile (const juce::File& file, const Kick& kick, const juce::File& libraryFolder, Parts parts = {});

/** Reads a document into a kick, over what it holds: its layers, their chains, the master chain
    and the six master knobs the document holds (the output volume and the play settings stay).
    A layer saved without a sample ("file" empty) is cleared; one whose sample is not found is
    left empty, with the stored path kept as its missing sample; an element without "file" leaves
    the sample alone; a layer named twice is read once, from its last element. A file the guarded
    parser refuses or that is not XML changes no layer and sets the master knobs to their
    defaults. Returns whether the file held a document. */
bool readPresetFile (const juce::File& file, Kick& kick, juce::AudioFormatManager& formatManager,
                     const juce::File& libraryFolder);

/** Applies a parsed document, as readPresetFile does after parsing, and returns the master
    knobs it read. */
MasterKnobs applyDocument (const juce::XmlElement& root, Kick& kick, juce::AudioFormatManager& formatManager,
                           const juce::File& libraryFolder);

constexpr const char* layerRootTag = "ThudcraftLayer";

/** One layer as a document of its own, for copying it onto another row: root "ThudcraftLayer"
    holding the layer's element (its sample by full path, parameters, envelope, markers and
    chain). */
[[nodiscard]] std::unique_ptr<juce::XmlElement> createLayerDocument (const KickLayer& layer);

/** Reads a layer document into a layer of any row, keeping that row's mute and solo. False, and
    nothing changes, for a document that is not one. */
bool applyLayerDocument (const juce::XmlElement& root, KickLayer& layer, juce::AudioFormatManager& formatManager);

/** The "file" attribute for a sample: "%LibraryPath%\" and the path relative to the library
    when the sample lies below it, else the full path; empty for no sample. */
[[nodiscard]] juce::String toStoredSamplePath (const juce::String& fullPath, const juce::File& libraryFolder);

/** The sample file a "file" attribute names. Backslashes and slashes both separate folders in
    the relative part, so documents written on any system load. Empty when the attribute is
    empty, when it needs a library that is not linked, or when it is not an absolute path. */
[[nodiscard]] juce::File fromStoredSamplePath (const juce::String& stored, const juce::File& libraryFolder);
} // namespace StateDocument
