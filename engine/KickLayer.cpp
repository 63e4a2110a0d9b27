/*
 * Replaces or removes a layer's sample by pointing to a new object, so copies of the layer keep
 * the old audio, and brings the settings that depend on it into line.
 */
#include "KickLayer.h"

#include "Envelope.h"
#include "RootDetector.h"
#include "SampleFileReader.h"

bool KickLayer::loadSample (const juce::File& sampleFile, juce::AudioFormatManager& formatManager)
{
    auto loaded = SampleFileReader::read (sampleFile, formatManager);

    // Nothing has been changed yet, so a failed read keeps the old sample and settings.
    if (loaded == nullptr)
        return false;

    settings.sampleStartMs = 0.0f;
    settings.sampleEndMs = -1.0f;

    if (auto root = detectRootNote (loaded->audio, loaded->fileRate))
    {
        settings.rootNote = *root;
        settings.rootDetected = true;
    }

    // The fit works on the envelope's atomics; the settings go there and back.
    LayerParams params;
    settings.applyTo (params);
    const auto marker = Envelope::fitToSample (params.envelope, loaded->audio, loaded->fileRate, settings.sampleStartMs);
    settings = KickLayerSettings::from (params);
    // Set after the assignment above, which replaces the whole struct and would overwrite the
    // marker.
    settings.sustainMarkerMs = marker;

    loaded->id = LayerSample::makeId();
    sample = std::move (loaded);
    missingSample.clear();
    return true;
}

void KickLayer::clearSample()
{
    sample = std::make_shared<LayerSample>();
    settings.sampleStartMs = 0.0f;
    settings.sampleEndMs = -1.0f;
    settings.sustainMarkerMs = -1.0f;
    missingSample.clear();
}
