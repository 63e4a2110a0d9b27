#pragma once

#include <memory>

class BackgroundJob;
class ThudcraftAudioProcessor;

/** The clones of the user's kick that offline renders play (an export's notes, a drag-out, a
    preview): ThudcraftAudioProcessor::cloneKick, which reads the user's processor and so runs on
    the message thread, then prepared at the kick's render rate (its own, 44100 without one) in
    blocks of KickRenderer::defaultBlockSamples. Every clone of a job is made here, so that how
    a clone is made can change in one place. */
namespace KickClone
{
/** How a clone is prepared: at the render rate always (exports, drag-outs), or only when the
    kick itself is prepared, at its rate, so that the clone renders exactly as the kick would
    (previews, which were once rendered from the kick itself). */
enum class Preparing
{
    atRenderRate,
    likeTheKick
};

/** Message thread: a prepared clone of the kick. */
[[nodiscard]] std::unique_ptr<ThudcraftAudioProcessor> makePrepared (const ThudcraftAudioProcessor& kick);

/** Job thread: a clone of the kick, cloned on the message thread while the job thread waits and
    prepared on the job thread; nullptr when the job was cancelled first. */
[[nodiscard]] std::unique_ptr<ThudcraftAudioProcessor> makeForJob (BackgroundJob& job, const ThudcraftAudioProcessor& kick,
                                                                   Preparing preparing = Preparing::atRenderRate);
} // namespace KickClone
