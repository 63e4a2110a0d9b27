#include "HostParameters.h"

namespace
{
/** The kick's own atomic behind each parameter with a host parameter. */
RelaxedAtomic<float>& masterValue (MasterParams& master, MasterParamId param)
{
    // In the order of MasterParamId. A table rather than a switch: a switch's way out for a value
    // outside the ids reached the parameter table with that value, past the end of its rows.
    static constexpr RelaxedAtomic<float> MasterParams::*fields[] = {
        &MasterParams::volumeDb,   &MasterParams::pitchSemi,    &MasterParams::fineCents,      &MasterParams::pan,
        &MasterParams::pogoAmount, &MasterParams::stretchRatio, &MasterParams::stretchSplitMs,
    };
    static_assert (std::size (fields) == numMasterParams, "one field per master knob");
    return master.*fields[(size_t) param];
}

RelaxedAtomic<float>* layerValue (LayerParams& params, LayerParamId param)
{
    switch (param)
    {
        case LayerParamId::gainDb: return &params.gainDb;
        case LayerParamId::pan: return &params.pan;
        case LayerParamId::pitch: return &params.pitch;
        case LayerParamId::fine: return &params.fine;
        case LayerParamId::delayMs: return &params.delayMs;
        default: return nullptr;
    }
}

RelaxedAtomic<bool>* layerFlag (LayerParams& params, LayerParamId param)
{
    switch (param)
    {
        case LayerParamId::mute: return &params.mute;
        case LayerParamId::solo: return &params.solo;
        default: return nullptr;
    }
}

/** "Master Pitch", "Pogo", "Output Volume": the master row's names, with "Master" where a layer
    knob has the same one. */
juce::String masterName (MasterParamId param)
{
    const juce::String name = getKickParamInfo (param).name;
    const auto sharedWithLayers =
        param == MasterParamId::pitchSemi || param == MasterParamId::fineCents || param == MasterParamId::pan;
    return sharedWithLayers ? "Master " + name : name;
}
} // namespace

HostParameters::HostParameters (juce::AudioProcessor& processor, Layers& layers, MasterParams& master, MasterSection& section) :
    masterSection (section)
{
    for (const auto param : masterParams)
        byMasterParam[(size_t) param] =
            &add (processor, std::make_unique<KickHostParameter> (masterParamHostId (param), masterName (param),
                                                                  getKickParamInfo (param), masterValue (master, param)));

    for (int index = 0; index < Layer::numLayers; ++index)
    {
        auto& params = layers[(size_t) index]->params;

        for (const auto param : layerParams)
        {
            const auto id = layerParamHostId (param, index);
            const auto name = Layer::nameForIndex (index) + " " + getKickParamInfo (param).name;
            const auto& info = getKickParamInfo (param);
            auto parameter = layerFlag (params, param) != nullptr
                                 ? std::make_unique<KickHostParameter> (id, name, info, *layerFlag (params, param))
                                 : std::make_unique<KickHostParameter> (id, name, info, *layerValue (params, param));
            byLayerParam[(size_t) index][(size_t) param] = &add (processor, std::move (parameter));
        }
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (controllerReportMs);
}

HostParameters::~HostParameters()
{
    stopTimer();
}

KickHostParameter& HostParameters::add (juce::AudioProcessor& processor, std::unique_ptr<KickHostParameter> parameter)
{
    auto& added = *parameter;
    processor.addParameter (parameter.release());
    all.push_back (&added);
    return added;
}

KickHostParameter* HostParameters::find (MasterParamId param) const noexcept
{
    return byMasterParam[(size_t) param];
}

KickHostParameter* HostParameters::find (LayerParamId param, int layerIndex) const noexcept
{
    if (!juce::isPositiveAndBelow (layerIndex, Layer::numLayers))
        return nullptr;

    return byLayerParam[(size_t) layerIndex][(size_t) param];
}

std::vector<float> HostParameters::snapshot() const
{
    std::vector<float> values;
    values.reserve (all.size());

    for (const auto* parameter : all)
        values.push_back (parameter->getValue());

    return values;
}

void HostParameters::reportChangesSince (const std::vector<float>& before)
{
    for (size_t i = 0; i < all.size() && i < before.size(); ++i)
        if (all[i]->getValue() != before[i])
            all[i]->reportToHost();
}

void HostParameters::reportControllerMoves()
{
    const auto moves = masterSection.takeControllerMoves();

    for (int param = 0; param < numMasterParams; ++param)
        if ((moves & (1u << (unsigned) param)) != 0)
            if (auto* parameter = byMasterParam[(size_t) param])
                parameter->reportToHost();
}
