/*
 * Adapts one atomic, a float or a switch, to the host's 0..1 scale. Reads go from the atomic
 * through plainValue and the range; writes from the host and the user meet in storePlain, which
 * limits them before storing. Only the paths for user edits and other outside changes notify
 * listeners; setValue just stores. The gesture flag is a plain bool, so those calls belong on the
 * message thread.
 */
#include "KickHostParameter.h"

#include "../files/NumberText.h"

namespace
{
/** The stable identifier: the version hint is the one the parameter first appeared in. */
constexpr int firstVersion = 1;

// Takes the descriptor as an argument because the base class is built before the info member
// exists.
juce::AudioProcessorParameterWithIDAttributes attributesOf (const KickParamInfo& info)
{
    return juce::AudioProcessorParameterWithIDAttributes().withLabel (info.unit);
}
} // namespace

KickHostParameter::KickHostParameter (const juce::String& id, const juce::String& parameterName, const KickParamInfo& paramInfo,
                                      RelaxedAtomic<float>& value) :
    juce::RangedAudioParameter (juce::ParameterID (id, firstVersion), parameterName, attributesOf (paramInfo)),
    info (paramInfo),
    floatValue (&value),
    range (paramInfo.minimumFloat(), paramInfo.maximumFloat())
{
}

KickHostParameter::KickHostParameter (const juce::String& id, const juce::String& parameterName, const KickParamInfo& paramInfo,
                                      RelaxedAtomic<bool>& flag) :
    juce::RangedAudioParameter (juce::ParameterID (id, firstVersion), parameterName, attributesOf (paramInfo)),
    info (paramInfo),
    flagValue (&flag),
    range (0.0f, 1.0f, 1.0f)
{
}

float KickHostParameter::plainValue() const noexcept
{
    // Exactly one of the two pointers is set, by the constructor chosen, so a null flagValue means
    // floatValue is valid.
    if (flagValue != nullptr)
        return flagValue->get() ? 1.0f : 0.0f;

    return info.clamp (floatValue->get());
}

void KickHostParameter::storePlain (float plain) noexcept
{
    // A switch turns on from 0.5 upwards: 0.49 stores false, 0.5 stores true.
    if (flagValue != nullptr)
        flagValue->set (plain >= 0.5f);
    else
        floatValue->set (info.clamp (plain));
}

float KickHostParameter::getValue() const
{
    return range.convertTo0to1 (plainValue());
}

void KickHostParameter::setValue (float newValue)
{
    storePlain (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
}

float KickHostParameter::getDefaultValue() const
{
    return range.convertTo0to1 ((float) info.defaultValue);
}

int KickHostParameter::getNumSteps() const
{
    return flagValue != nullptr ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String KickHostParameter::getText (float normalisedValue, int maximumLength) const
{
    return info.valueToText (range.convertFrom0to1 (normalisedValue)).substring (0, maximumLength);
}

float KickHostParameter::getValueForText (const juce::String& text) const
{
    // "on" in any case or a nonzero whole number means on; other text, such as "Off", reads as 0.
    if (flagValue != nullptr)
        return text.trim().equalsIgnoreCase ("On") || text.getIntValue() != 0 ? 1.0f : 0.0f;

    return range.convertTo0to1 (info.clamp ((float) NumberText::toDouble (text)));
}

void KickHostParameter::setFromUser (float plain)
{
    // During a drag the open gesture already covers this edit, and JUCE does not allow a second
    // begin before the end.
    const auto wrap = !inUserGesture;

    if (wrap)
        beginChangeGesture();

    // Stored first, because getValue on the next line reads the atomic back.
    storePlain (plain);
    sendValueChangedMessageToListeners (getValue());

    if (wrap)
        endChangeGesture();
}

void KickHostParameter::beginUserGesture()
{
    if (std::exchange (inUserGesture, true))
        return;

    beginChangeGesture();
}

void KickHostParameter::endUserGesture()
{
    // An end without a matching begin is ignored, so the host never gets an unpaired end from
    // here.
    if (!std::exchange (inUserGesture, false))
        return;

    endChangeGesture();
}

void KickHostParameter::reportToHost()
{
    beginChangeGesture();
    sendValueChangedMessageToListeners (getValue());
    endChangeGesture();
}
