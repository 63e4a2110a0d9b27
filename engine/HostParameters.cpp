/*
 * Builds a host parameter for each entry of masterParams and, per layer, of layerParams, bound to
 * the atomic that KickFields finds for it, and hands it to the processor. The pointers kept here
 * own nothing: all holds them in adding order for snapshots, and two tables find them by
 * identifier. Changes made elsewhere reach the host by two paths: a snapshot taken before a change
 * and compared after it, or a timer that collects the controller moves noted by the master
 * section.
 */
#include "HostParameters.h"

#include "KickFields.h"

namespace
{
/** The kick's own atomic behind each parameter with a host parameter. */
RelaxedAtomic<float>& masterValue (MasterParams& master, MasterParamId param)
{
    // The lookup gives nullptr for a field that is not a float. The function must still return a
    // reference, so where assertions are compiled out it falls back to the volume.
    auto* value = KickFields::masterAtomic<float> (master, param);
    jassert (value != nullptr);
    return value != nullptr ? *value : master.volumeDb;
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
    // The adding order sets the positions in all: the master knobs take 0 to 6, and entry j of
    // layer k lands at 7 + 7k + j, so pitch (j = 2) on layer index 2 is at 23.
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
            // The bool lookup also tells the field's type, as it gives nullptr for any other. The
            // float result is dereferenced unchecked, so each entry of layerParams must name a
            // bool or a float field.
            auto* flag = KickFields::layerAtomic<bool> (params, param);
            auto parameter =
                flag != nullptr
                    ? std::make_unique<KickHostParameter> (id, name, info, *flag)
                    : std::make_unique<KickHostParameter> (id, name, info, *KickFields::layerAtomic<float> (params, param));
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
    // The reference is taken first because release() empties the unique_ptr.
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
    // Index i means the same parameter in both lists, since parameters are added in the
    // constructor alone.
    for (size_t i = 0; i < all.size() && i < before.size(); ++i)
        if (all[i]->getValue() != before[i])
            all[i]->reportToHost();
}

bool HostParameters::reportControllerMoves()
{
    // Bit n stands for the MasterParamId of value n. A knob without a host parameter is not
    // reported, but its bit still makes the result true.
    const auto moves = masterSection.takeControllerMoves();

    for (int param = 0; param < numMasterParams; ++param)
        if ((moves & (1u << (unsigned) param)) != 0)
            if (auto* parameter = byMasterParam[(size_t) param])
                parameter->reportToHost();

    return moves != 0;
}

void HostParameters::timerCallback()
{
    // The audio thread cannot post a message without a lock, so the timer looks; at rest it looks
    // seldom, and a controller's first move reaches the host at most restingReportMs late.
    reportsWithoutMoves = reportControllerMoves() ? 0 : reportsWithoutMoves + 1;
    // Twenty quiet looks at 50 ms take about a second before the period grows to 500 ms; one move
    // sets the count to 0 and brings 50 ms back.
    const auto period = reportsWithoutMoves >= restAfterReports ? restingReportMs : controllerReportMs;

    if (getTimerInterval() != period)
        startTimer (period);
}
