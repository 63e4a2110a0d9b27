#pragma once

/** The user parameters every layer has, each described once for all five layers (KickParamInfo).
    The names are the fields of LayerParams and EnvelopeParams. */
enum class LayerParamId : int
{
    gainDb,
    pan,
    pitch,
    fine,
    delayMs,
    rootNote,
    pitchEngine,
    keyTrack,
    phase,
    mute,
    solo,
    attackMs,
    attackShape,
    attackBias,
    attackLevel,
    decayMs,
    decayShape,
    decayBias,
    decayLevel,
    sustainLevel,
    sustainShape,
    sustainBias,
    releaseMs,
    releaseShape,
    releaseBias,
    releaseLevel,
    tailShape,
    tailBias
};

constexpr int numLayerParams = (int) LayerParamId::tailBias + 1;

/** The knobs of the master section, named as the fields of MasterParams. */
enum class MasterParamId : int
{
    volumeDb,
    pitchSemi,
    fineCents,
    pan,
    pogoAmount,
    stretchRatio,
    stretchSplitMs
};

constexpr int numMasterParams = (int) MasterParamId::stretchSplitMs + 1;

/** The sound settings the session keeps beside the kick's parameters: the Loop on Hold tempo,
    the fade of an interrupted kick and the sidechain trigger's channel and note. */
enum class SessionParamId : int
{
    loopBpm,
    interruptFadeMs,
    sidechainChannel,
    sidechainNote
};

constexpr int numSessionParams = (int) SessionParamId::sidechainNote + 1;
