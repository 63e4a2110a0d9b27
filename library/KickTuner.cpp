/*
 * Hands kicks to a worker thread through a one-place slot. analyse() fills waiting, run() empties
 * it and renders with the mutex released, and takeResult() collects the analysis together with the
 * used clones. One mutex guards every field the two threads share, and one condition variable
 * wakes both the worker and waitUntilIdle(), so each wait tests its own predicate.
 */
#include "KickTuner.h"

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"

KickTuner::KickTuner() : worker ([this] { run(); }) {}

KickTuner::~KickTuner()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        exitRequested = true;
    }

    changed.notify_all();
    // Waits out a render already under way; a job still waiting is dropped, since run() tests
    // exitRequested first.
    worker.join();
}

void KickTuner::analyse (const ThudcraftAudioProcessor& kick, int note)
{
    const auto rate = kick.getSampleRate() > 0.0 ? kick.getSampleRate() : KickRenderer::fallbackRate;
    Job job{ kick.cloneKick(), note, rate };
    // Declared outside the locked block, so the superseded clone is destroyed on the calling
    // thread after the mutex is released.
    std::unique_ptr<ThudcraftAudioProcessor> replaced;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (waiting.has_value())
            replaced = std::move (waiting->kick);

        waiting = std::move (job);
    }

    changed.notify_all();
}

std::optional<KickAnalysis> KickTuner::takeResult()
{
    std::vector<std::unique_ptr<ThudcraftAudioProcessor>> done;
    std::optional<KickAnalysis> taken;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Swapping keeps the lock short: the clones die with done when the function returns.
        done.swap (finished);
        taken.swap (result);
    }

    return taken;
}

bool KickTuner::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return !waiting.has_value() && !rendering; });
}

void KickTuner::run()
{
    for (;;)
    {
        Job job;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return exitRequested || waiting.has_value(); });

            if (exitRequested)
                return;

            job = std::move (*waiting);
            waiting.reset();
            // Set under the same lock that empties waiting, so waitUntilIdle() cannot see a false
            // idle moment between the two.
            rendering = true;
        }

        auto& kick = *job.kick;
        kick.setPlayConfigDetails (0, 2, job.rate, KickRenderer::defaultBlockSamples);
        kick.prepareToPlay (job.rate, KickRenderer::defaultBlockSamples);
        KickRenderer renderer (kick);
        const auto analysis = KickAnalysis::analyse (renderer.renderNote (job.note), renderer.renderRate());

        {
            const std::lock_guard<std::mutex> guard (lock);
            result = analysis;
            finished.push_back (std::move (job.kick));
            rendering = false;
        }

        changed.notify_all();
    }
}
