/*
 * Clones the kick and prepares the clone for offline rendering, either wholly on the calling
 * thread or split between the message thread and a job's thread.
 */
#include "KickClone.h"

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"
#include "BackgroundJob.h"

namespace KickClone
{
namespace
{
double renderRateOf (const ThudcraftAudioProcessor& kick)
{
    return kick.getSampleRate() > 0.0 ? kick.getSampleRate() : KickRenderer::fallbackRate;
}

void prepare (ThudcraftAudioProcessor& clone, double rate)
{
    clone.setPlayConfigDetails (0, 2, rate, KickRenderer::defaultBlockSamples);
    clone.prepareToPlay (rate, KickRenderer::defaultBlockSamples);
}
} // namespace

std::unique_ptr<ThudcraftAudioProcessor> makePrepared (const ThudcraftAudioProcessor& kick)
{
    auto clone = kick.cloneKick();
    prepare (*clone, renderRateOf (kick));
    return clone;
}

std::unique_ptr<ThudcraftAudioProcessor> makeForJob (BackgroundJob& job, const ThudcraftAudioProcessor& kick, Preparing preparing)
{
    std::unique_ptr<ThudcraftAudioProcessor> clone;
    double rate = KickRenderer::fallbackRate;
    bool kickPrepared = false;

    // The kick is read only inside this piece. Capturing the locals by reference works because the
    // call returns only once the piece has run or can no longer start.
    if (!job.runOnMessageThread (
            [&]
            {
                clone = kick.cloneKick();
                rate = renderRateOf (kick);
                kickPrepared = kick.getSampleRate() > 0.0;
            }))
        return nullptr;

    // With likeTheKick and a kick that has no rate yet, the clone is returned unprepared.
    if (preparing == Preparing::atRenderRate || kickPrepared)
        prepare (*clone, rate);

    return clone;
}
} // namespace KickClone
