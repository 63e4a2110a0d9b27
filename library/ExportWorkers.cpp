/*
 * Spreads the rendering of notes over a thread pool while the calling thread keeps ownership of
 * the work. That thread clones the kick and queues a job in start, the job renders and reports
 * through finish, and collectFinished takes the reports and destroys the clones. The finished list
 * is the hand-over point between the threads and is guarded by finishedLock.
 */
#include "ExportWorkers.h"

#include <algorithm>
#include <thread>

#include "../engine/KickRenderer.h"
#include "../engine/ThudcraftAudioProcessor.h"

struct ExportWorkers::NoteRender
{
    std::unique_ptr<ThudcraftAudioProcessor> clone;
    juce::File file;
    int note = 0;
    bool written = false;
};

int ExportWorkers::defaultCount()
{
    return std::max (1, (int) std::thread::hardware_concurrency());
}

ExportWorkers::ExportWorkers (const ThudcraftAudioProcessor& kickToRender, int workers) :
    kick (kickToRender),
    rate (kick.getSampleRate() > 0.0 ? kick.getSampleRate() : KickRenderer::fallbackRate),
    workerCount (std::max (1, workers))
{
}

int ExportWorkers::renderNotes (const ThudcraftAudioProcessor& kick, const juce::Array<int>& notes,
                                const juce::Array<juce::File>& files, int workers)
{
    // Never more workers than notes: 8 workers for 2 notes become 2, and an empty list still gets
    // 1.
    ExportWorkers exporter (kick, std::min (workers, std::max (1, notes.size())));

    for (int i = 0; i < notes.size(); ++i)
    {
        while ((int) exporter.running.size() >= exporter.workerCount)
            exporter.collectFinished();

        exporter.start (notes[i], files[i]);
    }

    while (!exporter.running.empty())
        exporter.collectFinished();

    return exporter.failures;
}

void ExportWorkers::start (int note, const juce::File& file)
{
    running.push_back (std::make_unique<NoteRender> (NoteRender{ kick.cloneKick(), file, note }));
    // The reference survives growth of the vector, which moves the pointers and not the NoteRender
    // objects.
    auto& render = *running.back();

    pool.addJob (
        [this, &render]
        {
            auto& clone = *render.clone;
            clone.setPlayConfigDetails (0, 2, rate, KickRenderer::defaultBlockSamples);
            clone.prepareToPlay (rate, KickRenderer::defaultBlockSamples);
            render.written = KickRenderer (clone).renderNoteToFile (render.file, render.note);
            // Must stay the last use of render: once it is reported, the calling thread may
            // destroy it.
            finish (render);
        });
}

void ExportWorkers::finish (NoteRender& render)
{
    {
        const juce::ScopedLock lock (finishedLock);
        finished.push_back (&render);
    }

    noteFinished.signal();
}

void ExportWorkers::collectFinished()
{
    std::vector<NoteRender*> done;

    for (;;)
    {
        {
            const juce::ScopedLock lock (finishedLock);
            // Swapping empties the shared list in one step, so the lock is not held while clones
            // are destroyed.
            done.swap (finished);
        }

        if (!done.empty())
            break;

        // A signal sent between the check and this wait stays set, so it is not lost; a leftover
        // one only causes another pass.
        noteFinished.wait();
    }

    for (auto* render : done)
    {
        failures += render->written ? 0 : 1;
        running.erase (std::find_if (running.begin(), running.end(), [render] (const auto& r) { return r.get() == render; }));
    }
}
