#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

class ThudcraftAudioProcessor;

/** Renders the notes of an export into WAV files on worker threads.

    Every note is rendered by its own clone of the kick (ThudcraftAudioProcessor::cloneKick),
    freshly prepared, so a file is the same whichever worker rendered it, in whatever order, and
    the same as the note rendered alone. The clones are made and destroyed on the calling thread,
    which never reads the user's processor from another thread; at most one clone per worker
    exists at a time, so long samples are not copied once per note. */
class ExportWorkers
{
public:
    /** The workers an export uses by default: one per core, at least one. */
    [[nodiscard]] static int defaultCount();

    /** Message thread: renders each note into its file; returns how many could not be written.
        Returns once every note has finished. */
    static int renderNotes (const ThudcraftAudioProcessor& kick, const juce::Array<int>& notes,
                            const juce::Array<juce::File>& files, int workers);

private:
    struct NoteRender;

    ExportWorkers (const ThudcraftAudioProcessor& kick, int workers);

    void start (int note, const juce::File& file);
    /** Waits for at least one note to finish, then destroys the clones of those that did. */
    void collectFinished();
    void finish (NoteRender& render);

    const ThudcraftAudioProcessor& kick;
    const double rate;
    const int workerCount;
    std::vector<std::unique_ptr<NoteRender>> running;
    juce::CriticalSection finishedLock;
    std::vector<NoteRender*> finished;
    juce::WaitableEvent noteFinished;
    int failures = 0;
    juce::ThreadPool pool{ workerCount }; // last: its threads stop before anything they touch goes
};
