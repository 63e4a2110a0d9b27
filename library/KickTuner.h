#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "../engine/KickAnalysis.h"

class ThudcraftAudioProcessor;

/** What the tuner shows, worked out away from the audio and message threads: the kick is
    rendered at a note on a thread of its own and analysed (KickAnalysis).

    The message thread hands over a clone of the kick (ThudcraftAudioProcessor::cloneKick) each
    time it asks; a clone handed over while another renders waits, and a newer one replaces it
    unrendered. Clones are made and destroyed on the message thread, which alone reads the
    user's processor. */
class KickTuner
{
public:
    KickTuner();
    ~KickTuner();

    /** Message thread: analyses the kick as it is now, at a note, as soon as the thread is free. */
    void analyse (const ThudcraftAudioProcessor& kick, int note);

    /** Message thread: the newest analysis finished since the last call, if any. Destroys the
        clones the thread is done with. */
    [[nodiscard]] std::optional<KickAnalysis> takeResult();

    /** Waits until no kick waits or renders; false on timeout. For tests. */
    bool waitUntilIdle (int timeoutMs);

private:
    struct Job
    {
        std::unique_ptr<ThudcraftAudioProcessor> kick;
        int note = 0;
        double rate = 0.0;
    };

    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::optional<Job> waiting;
    bool rendering = false;
    bool exitRequested = false;
    std::optional<KickAnalysis> result;
    std::vector<std::unique_ptr<ThudcraftAudioProcessor>> finished; // destroyed on the message thread
    std::thread worker;                                             // last: started once the rest is set up
};
