/*
 * Plays one preset through a processor of its own, taking tail, length and peak from the preview
 * note and then searching the export's notes for the loudest. The processor is prepared first,
 * then the preset is loaded, then one renderer plays every note in turn. A preset that fails to
 * load returns the struct's default values.
 */
#include "PresetVoicing.h"

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "../library/KickExport.h"
#include "../state/PresetFiles.h"
#include "KickQuality.h"

namespace
{
// Takes the largest sample of any channel; silence gives -120 dB instead of minus infinity.
float peakDecibels (const juce::AudioBuffer<float>& audio)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()), -120.0f);
}
} // namespace

PresetVoicing PresetVoicing::measure (const juce::File& library, const juce::File& presetFile)
{
    constexpr int blockSize = KickRenderer::defaultBlockSamples;
    ThudcraftAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    PresetVoicing voicing;
    ProcessorState::SessionPart session;
    session.libraryPath = library.getFullPathName();
    if (!PresetFiles (processor, session).loadPreset (presetFile))
        return voicing;

    KickRenderer renderer (processor, blockSize);
    const auto preview = renderer.renderNote (PresetFiles::previewNote);
    const auto measures = quality::measure (preview.getReadPointer (0), preview.getNumSamples(), rate);
    voicing.tailHz = measures.tailHz;
    voicing.lengthSeconds = measures.lengthSeconds;
    voicing.previewPeakDb = peakDecibels (preview);

    for (const auto note : KickExport::exportNotes (false))
    {
        const auto peakDb = peakDecibels (renderer.renderNote (note));
        // Strictly louder, so the lowest-placed of equal notes in the list wins, and loudestNote
        // stays 0 if all are silent.
        if (peakDb > voicing.loudestPeakDb)
        {
            voicing.loudestPeakDb = peakDb;
            voicing.loudestNote = note;
        }
    }
    return voicing;
}
