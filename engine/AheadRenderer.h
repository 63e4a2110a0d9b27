#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineDriver.h"
#include "Layer.h"
#include "LayerVoice.h"
#include "RecentNotes.h"

/** Renders the layers' engine output ahead, on a thread of its own, so that a note plays from
    memory instead of starting a pitch engine in the audio thread.

    A layer's engine output for a note depends only on its key (AheadRenderKey), so the renderer
    looks every pollMs (and at once when a note found no sound for its key) at what each layer
    would play for C3 and the notes played last, with the parameters of the moment, and renders
    each sound it does not hold yet, C3 first, then the most recent notes, then the note played
    last at the pitches of a grid around its pitch, for an automation that jumps. A sound whose
    pitch moved on while it was rendered is kept all the same: a note near its pitch plays it
    varispeed. Each layer keeps what it renders in its AheadRenderStore, bounded in memory; a
    sound whose key no longer matches is never played and is the first to go, and once there is
    nothing to render, sounds no wanted note or grid pitch plays are freed. Once those keys have
    stood still for restAfterMs, it looks only every restPollMs until they move, or until woken
    (wake). On each look it also has the layers make the pitch engines their voices lack
    (Layer::provideEngines). */
class AheadRenderer
{
public:
    using Layers = std::array<std::unique_ptr<Layer>, Layer::numLayers>;

    /** What the master section does to every layer's pitch engine: its pitch offset in semitones
        and its Pogo amount, as the audio thread will hand them to the layers. */
    struct MasterShift
    {
        float pitch = 0.0f;
        float pogo = 0.0f;
    };

    static constexpr int pollMs = 20;
    static constexpr int restPollMs = 250;
    static constexpr int restAfterMs = 1000;
    static constexpr int firstNote = 60; // C3
    static constexpr int maxNotes = 8;   // C3 and the notes played last

    /** The pitches rendered around the note played last: odd multiples of half the spacing, so
        that every pitch lies within varispeed reach of one (and none is 0, where no engine runs),
        the nearest and one either side, so that a jump of up to 6 semitones finds a sound. */
    static constexpr float pitchGridSemitones = 2.0f * AheadSoundReader::maxVarispeedSemitones;
    static constexpr int numGridPitches = 3;

    /** The Pogo values the note played last is rendered at too once Pogo has moved: every Pogo of
        the range (-0.2..0.2) lies within reach of one. */
    static constexpr std::array<float, 2> pogoGrid{ -AheadSoundReader::maxPogoDifference, AheadSoundReader::maxPogoDifference };

    AheadRenderer (Layers& layers, std::function<MasterShift()> masterShiftNow);
    ~AheadRenderer();

    /** Message thread: starts or stops rendering ahead. */
    void start();
    void stop();

    /** Message thread: looks again at once, for a change of the whole kick. */
    void wake() const;

    /** Audio thread, after the layers took the note: it is wanted ready next time, and when a
        layer found no sound for its key the thread wakes at once to render it. */
    void notePlayed (int note) noexcept;

    /** Any thread: the note played last, C3 before any. */
    [[nodiscard]] int lastNotePlayed() const
    {
        const auto notes = recent.mostRecentFirst();
        return notes.empty() ? firstNote : notes.front();
    }

    /** Waits until every wanted sound is ready, up to a timeout; for tests and measurements.
        Returns false on timeout or when not running. */
    bool waitUntilReady (int timeoutMs) const;

private:
    void run();
    [[nodiscard]] bool shouldExit() const noexcept { return exitRequested.load(); }
    [[nodiscard]] std::vector<int> wantedNotes() const;
    [[nodiscard]] int nextPollMs();
    bool renderMostWanted();
    void releaseUnwantedSounds();
    [[nodiscard]] AheadRenderStore::Rank rankFor (const Layer& layer, const LayerSample& sample,
                                                  const std::vector<int>& notes) const;
    bool render (Layer& layer, const LayerSample& sample, const AheadRenderKey& key, int note);
    [[nodiscard]] AheadRenderKey keyNow (const Layer& layer, int note, const LayerSample& sample) const;
    [[nodiscard]] int framesToHold (const LayerSample& sample, const AheadRenderKey& key) const;
    [[nodiscard]] std::vector<AheadRenderKey> gridKeysAround (const AheadRenderKey& now) const;
    void notePogo (float pogo) noexcept;
    bool renderPitchGrid (int note);
    [[nodiscard]] static bool isWorthKeeping (const AheadRenderKey& key, const AheadRenderKey& now) noexcept;
    [[nodiscard]] bool isRefused (const AheadRenderKey& key) const;
    void refuse (const AheadRenderKey& key);
    void prepareFor (double rate);

    Layers& layers;
    const std::function<MasterShift()> masterShift;
    RecentNotes recent;
    LayerVoice voice; // the renderer's own voice and engines
    EngineDriver driver;
    double preparedRate = 0.0;
    std::vector<AheadRenderKey> refused; // sounds too long to hold, not tried again
    std::atomic<std::uint64_t> idlePasses{ 0 };
    std::vector<AheadRenderKey> keysLooked; // the keys of the last look, to see them stand still
    std::vector<AheadRenderKey> keysBefore;
    int stillMs = 0;
    mutable std::atomic<bool> wakeRequested{ false };

    // A standard thread, joined on stop, so that nothing of it runs once stop has returned.
    std::thread worker;
    std::atomic<bool> exitRequested{ false };
    // The background thread's own: whether Pogo has taken another value than the first it saw.
    bool pogoSeen = false;
    bool pogoMoved = false;
    float firstPogo = 0.0f;
    mutable std::mutex wakeLock;
    mutable std::condition_variable wakeUp;
};
