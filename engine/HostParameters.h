#pragma once

#include <array>
#include <memory>
#include <vector>

#include "KickHostParameter.h"
#include "Layer.h"
#include "MasterParams.h"
#include "MasterSection.h"

/** The kick's values a host can automate: the master pitch, fine, pan, Pogo, stretch ratio and
    split and the output volume, and per layer gain, pan, pitch, fine, delay, mute and solo.

    Their identifiers are the parameter table's host ids ("master_pitchSemi", "layer3_gainDb"),
    never renamed, so a project automates the same controls after any update; new parameters are
    only ever appended. The processor owns the parameter objects; this class finds them and tells
    the host of changes that did not come from it.
*/
class HostParameters final : private juce::Timer
{
public:
    using Layers = std::array<std::unique_ptr<Layer>, Layer::numLayers>;

    /** The master knobs with a host parameter, in the order they are added. */
    static constexpr std::array<MasterParamId, 7> masterParams{ MasterParamId::pitchSemi,      MasterParamId::fineCents,
                                                                MasterParamId::pogoAmount,     MasterParamId::stretchRatio,
                                                                MasterParamId::stretchSplitMs, MasterParamId::pan,
                                                                MasterParamId::volumeDb };

    /** The layer parameters with a host parameter on every layer, in the order they are added. */
    static constexpr std::array<LayerParamId, 7> layerParams{ LayerParamId::gainDb, LayerParamId::pan,     LayerParamId::pitch,
                                                              LayerParamId::fine,   LayerParamId::delayMs, LayerParamId::mute,
                                                              LayerParamId::solo };

    static constexpr int controllerReportMs = 50;
    static constexpr int restingReportMs = 500; // after restAfterReports looks without a move
    static constexpr int restAfterReports = 20;

    /** Adds the parameters to the processor, which owns them from then on. */
    HostParameters (juce::AudioProcessor& processor, Layers& layers, MasterParams& master, MasterSection& masterSection);
    ~HostParameters() override;

    /** The host parameter of a master knob or of a layer's parameter; nullptr for one that has
        none. */
    [[nodiscard]] KickHostParameter* find (MasterParamId param) const noexcept;
    [[nodiscard]] KickHostParameter* find (LayerParamId param, int layerIndex) const noexcept;

    /** Every value, in parameter order, to compare with after a change of the whole kick. */
    [[nodiscard]] std::vector<float> snapshot() const;

    /** Message thread: tells the host of every value that differs from the snapshot. */
    void reportChangesSince (const std::vector<float>& before);

    /** Message thread: tells the host of the master knobs that MIDI controllers moved since the
        last call (a timer calls it while a message loop runs, every controllerReportMs while
        controllers move and every restingReportMs once they have rested). Returns whether any
        had moved. */
    bool reportControllerMoves();

private:
    void timerCallback() override;
    KickHostParameter& add (juce::AudioProcessor& processor, std::unique_ptr<KickHostParameter> parameter);

    MasterSection& masterSection;
    std::vector<KickHostParameter*> all;
    int reportsWithoutMoves = 0;
    std::array<KickHostParameter*, numMasterParams> byMasterParam{};
    std::array<std::array<KickHostParameter*, numLayerParams>, Layer::numLayers> byLayerParam{};

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
