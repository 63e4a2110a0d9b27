#pragma once

#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "../engine/KickLayerSettings.h"

/** The "Layer" element of the state document: a layer's sample, parameters, envelope, pitch
    engine and effect chain. */
namespace LayerStateXml
{
/** The element for a layer's settings, with its sample path already in stored form. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> write (const KickLayerSettings& settings, int index,
                                                       const juce::String& storedFile);

/** Writes every parameter the element holds (or its default) into the layer's settings. */
void readParams (const juce::XmlElement& element, KickLayerSettings& params);

/** The layer index of an element, or -1 when it has none or one outside 0..4. */
[[nodiscard]] int indexOf (const juce::XmlElement& element);
} // namespace LayerStateXml
