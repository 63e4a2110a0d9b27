/*
 * Looks up the display text, range and default of an effect parameter in one flat table.
 * FxChain::setSlotType takes a slot's starting values from here.
 */
#include "EffectParamInfo.h"

#include "EffectType.h"

namespace
{
// One table row. The number of rows for a type has to match effectParameterCount: surplus rows
// could not be reached, and missing ones would yield an empty descriptor.
struct Descriptor
{
    int type;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit;
};

// In parameter order within each type.
const Descriptor descriptors[] = {
    { distortionEffect, "Drive", 1.0f, 40.0f, 6.0f, "x" },
    { distortionEffect, "Tone", 500.0f, 18000.0f, 9000.0f, "Hz" },
    { distortionEffect, "Output", -24.0f, 24.0f, 0.0f, "dB" },
    { filterEffect, "Type", 0.0f, 2.0f, 0.0f, "" },
    { filterEffect, "Cutoff", 20.0f, 20000.0f, 1000.0f, "Hz" },
    { filterEffect, "Resonance", 0.1f, 10.0f, 0.707f, "" },
    { bitcrusherEffect, "Bit Depth", 1.0f, 16.0f, 12.0f, "bit" },
    { bitcrusherEffect, "Downsample", 1.0f, 50.0f, 1.0f, "x" },
    { compressorEffect, "Threshold", -60.0f, 0.0f, -18.0f, "dB" },
    { compressorEffect, "Ratio", 1.0f, 20.0f, 4.0f, ":1" },
    { compressorEffect, "Attack", 0.1f, 200.0f, 5.0f, "ms" },
    { compressorEffect, "Release", 10.0f, 1000.0f, 120.0f, "ms" },
    { compressorEffect, "Makeup", 0.0f, 24.0f, 0.0f, "dB" },
    { transientShaperEffect, "Attack", -100.0f, 100.0f, 0.0f, "%" },
    { transientShaperEffect, "Sustain", -100.0f, 100.0f, 0.0f, "%" },
    { delayEffect, "Time", 1.0f, 2000.0f, 250.0f, "ms" },
    { delayEffect, "Feedback", 0.0f, 95.0f, 30.0f, "%" },
    { reverbEffect, "Room Size", 0.0f, 1.0f, 0.5f, "" },
    { reverbEffect, "Damping", 0.0f, 1.0f, 0.5f, "" },
    { reverbEffect, "Width", 0.0f, 1.0f, 1.0f, "" },
    { limiterEffect, "Threshold", -24.0f, 0.0f, -1.0f, "dB" },
    { limiterEffect, "Release", 1.0f, 500.0f, 50.0f, "ms" },
};
} // namespace

EffectParamInfo getEffectParamInfo (int type, int index)
{
    if (index < 0 || index >= effectParameterCount (type))
        return {};

    // Counts only the rows of the wanted type. For filterEffect and index 2, the three distortion
    // rows are skipped, Type and Cutoff are passed at positions 0 and 1, and Resonance is
    // returned.
    int position = 0;
    for (const auto& d : descriptors)
    {
        if (d.type != type)
            continue;

        if (position++ != index)
            continue;

        EffectParamInfo info;
        info.name = d.name;
        info.minimum = d.minimum;
        info.maximum = d.maximum;
        info.defaultValue = d.defaultValue;
        info.unit = d.unit;

        // The filter type is a choice, so its values 0, 1 and 2 are positions in this list; the
        // order has to match the types table in FilterFx::applyType.
        if (type == filterEffect && index == 0)
        {
            info.isChoice = true;
            info.choices = { "Lowpass", "Bandpass", "Highpass" };
        }

        return info;
    }

    return {};
}
