#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "KickParamInfo.h"
#include "RelaxedAtomic.h"

/** A host parameter that is one of the kick's own values, not a copy of it: the host reads and
    writes the same atomic the editor, the MIDI controllers and the state document use, so the
    host, the editor and a saved project never disagree.

    Range, default and text come from the parameter table. The host's writes (automation) arrive
    through setValue on any thread and are plain atomic stores. Changes made by the user are told
    to the host through setFromUser, wrapped in a gesture.
*/
class KickHostParameter final : public juce::RangedAudioParameter
{
public:
    KickHostParameter (const juce::String& id, const juce::String& name, const KickParamInfo& info, RelaxedAtomic<float>& value);
    KickHostParameter (const juce::String& id, const juce::String& name, const KickParamInfo& info, RelaxedAtomic<bool>& flag);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    bool isBoolean() const override { return flagValue != nullptr; }
    bool isDiscrete() const override { return flagValue != nullptr; }
    int getNumSteps() const override;

    /** The value in its own unit (dB, semitones, 0 or 1 for a switch). */
    [[nodiscard]] float plainValue() const noexcept;

    /** Message thread: sets the value as the user's edit and tells the host, inside a gesture
        of its own unless one is open (a knob being dragged). */
    void setFromUser (float plain);

    /** Message thread: a user gesture (a knob drag) starts or ends. */
    void beginUserGesture();
    void endUserGesture();

    /** Message thread: tells the host the current value as one gesture, for a change that did
        not come from the host (a preset, a restored state, a MIDI controller). */
    void reportToHost();

private:
    void storePlain (float plain) noexcept;

    const KickParamInfo& info;
    RelaxedAtomic<float>* floatValue = nullptr;
    RelaxedAtomic<bool>* flagValue = nullptr;
    juce::NormalisableRange<float> range;
    bool inUserGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickHostParameter)
};
