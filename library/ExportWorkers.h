#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

class ThudcraftAudioProcessor;

/** Renders the notes of an export into WAV files on worker threads.

    Every note is rendered by its own clone of the kick (KickClone), freshly prepared, so a file
    is the same whichever worker rendered it, in whatever order, and the same as the note
    rendered alone. The clones are asked for and destroyed on the calling thread (a job's thread,
    which has each one made on the message thread); at most one clone per worker exists at a
    time, so long samples are not copied once per note. */
class ExportWorkers
{
public:
    /** The workers an export uses by default: one per core, at least one. */
    [[nodiscard]] static int defaultCount();

    /** Makes a prepared clone of the kick for one note; nullptr stops the export (a cancel). */
    using CloneMaker = std::function<std::unique_ptr<ThudcraftAudioProcessor>()>;

    /** Told the share of the notes finished so far, 0 to 1, on the calling thread. */
    using Progress = std::function<void (double)>;

    /** Renders each note into its file; returns how many were not written (notes left out by a
        stop count too). Returns once every note started has finished. */
    static int renderNotes (const CloneMaker& makeClone, const juce::Array<int>& notes, const juce::Array<juce::File>& files,
                            int workers, const Progress& onProgress = {});

private:
    struct NoteRender;

    explicit ExportWorkers (int workers);

    void start (std::unique_ptr<ThudcraftAudioProcessor> clone, int note, const juce::File& file);
    /** Waits for at least one note to finish, then destroys the clones of those that did. */
    void collectFinished();
    void finish (NoteRender& render);

    const int workerCount;
    std::vector<std::unique_ptr<NoteRender>> running;
    juce::CriticalSection finishedLock;
    std::vector<NoteRender*> finished;
    juce::WaitableEvent noteFinished;
    int failures = 0;
    int notesFinished = 0;
    juce::ThreadPool pool{ workerCount }; // last: its threads stop before anything they touch goes
};
