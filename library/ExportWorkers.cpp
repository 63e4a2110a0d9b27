/*
 * Renders a list of notes to files in parallel, while the calling thread gets the clones, counts
 * the results and frees what is done. renderNotes collects finished renders until a worker is
 * free, then asks for the next clone and hands it to the pool through start. A pool thread writes
 * one file and passes its render to finish; only the finished list is shared under the lock, while
 * running and the counts belong to the calling thread.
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

ExportWorkers::ExportWorkers (int workers) : workerCount (std::max (1, workers)) {}

int ExportWorkers::renderNotes (const CloneMaker& makeClone, const juce::Array<int>& notes, const juce::Array<juce::File>& files,
                                int workers, const Progress& onProgress)
{
    ExportWorkers exporter (std::min (workers, std::max (1, notes.size())));
    int started = 0;
    const auto collect = [&]
    {
        exporter.collectFinished();
        if (onProgress)
            onProgress ((double) exporter.notesFinished / (double) notes.size());
    };

    for (; started < notes.size(); ++started)
    {
        while ((int) exporter.running.size() >= exporter.workerCount)
            collect();

        auto clone = makeClone();
        if (clone == nullptr)
            break;

        exporter.start (std::move (clone), notes[started], files[started]);
    }

    while (!exporter.running.empty())
        collect();

    // Notes that never got a clone count as failures: if 10 of 25 were started and 1 of those
    // failed, this is 1 + 15 = 16.
    return exporter.failures + (notes.size() - started);
}

void ExportWorkers::start (std::unique_ptr<ThudcraftAudioProcessor> clone, int note, const juce::File& file)
{
    // Each render has its own allocation, so the reference the pool job holds stays valid while
    // running grows or loses other entries.
    running.push_back (std::make_unique<NoteRender> (NoteRender{ std::move (clone), file, note }));
    auto& render = *running.back();

    pool.addJob (
        [this, &render]
        {
            render.written = KickRenderer (*render.clone).renderNoteToFile (render.file, render.note);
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
            done.swap (finished);
        }

        if (!done.empty())
            break;

        // One signal can stand for several finished notes, or for notes already collected, so the
        // list is looked at again after every wait.
        noteFinished.wait();
    }

    for (auto* render : done)
    {
        failures += render->written ? 0 : 1;
        ++notesFinished;
        running.erase (std::find_if (running.begin(), running.end(), [render] (const auto& r) { return r.get() == render; }));
    }
}
