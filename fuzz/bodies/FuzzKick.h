#pragma once

#include <memory>

#include "FuzzScratch.h"
#include "engine/ThudcraftAudioProcessor.h"
#include "state/ProcessorState.h"

/** A prepared processor playing a kick in all five layers, inside a private home and sample
    library whose layer folders hold the same kicks, kept for a whole run of fuzz inputs.

    Preparing the processor's pitch engines costs far more than one input, so the inputs share
    it: reset() brings back the kick before each input (the layers' own samples, every value a
    preset stores, the master knobs, voices and engines at rest). */
class FuzzKick
{
public:
    /** The name of the kick in every layer folder of the private library. */
    static constexpr const char* kickFileName = "kick.wav";

    FuzzKick();
    ~FuzzKick();

    /** Restores the kick as it was after construction. False when a kick cannot be reloaded. */
    bool reset();

    [[nodiscard]] ThudcraftAudioProcessor& getProcessor() noexcept { return *processor; }

    /** The preset path and the library the presets read here resolve against. */
    [[nodiscard]] ProcessorState::SessionPart& getSession() noexcept { return session; }
    [[nodiscard]] const FuzzScratch& getScratch() const noexcept { return scratch; }
    [[nodiscard]] juce::File getLibrary() const;
    [[nodiscard]] juce::File getKickFile (int layer) const;

    /** Whether construction succeeded; a run without the kick would test nothing. */
    [[nodiscard]] bool isReady() const noexcept { return ready; }

private:
    FuzzScratch scratch;
    std::unique_ptr<ThudcraftAudioProcessor> processor;
    ProcessorState::SessionPart session;
    std::unique_ptr<juce::XmlElement> baseline;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (FuzzKick)
};
