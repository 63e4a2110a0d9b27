/*
 * Runs a worker thread that fills the layers' stores with sounds that coming notes may need. A
 * pass turns the wanted notes into keys with the master shift of the moment and renders the first
 * that is not bypassed, held or refused; the pitch grid around the last note follows. After a
 * render the next pass starts at once, so new notes get their turn between sounds. A pass with
 * nothing to render frees unwanted sounds and sleeps until a wake or the next poll. rankFor
 * applies the same order of wants when the store has to make room.
 */
#include "AheadRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include <juce_core/juce_core.h>

namespace
{
constexpr size_t maxRefused = 32;
constexpr int stalenessCheckFetches = 16;
constexpr int fetchFrames = 4096;

bool isBypassed (const AheadRenderKey& key) noexcept
{
    return std::abs (key.semitones) < PitchEngineSet::bypassSemitones;
}
} // namespace

AheadRenderer::AheadRenderer (Layers& l, std::function<MasterShift()> masterShiftNow) :
    layers (l), masterShift (std::move (masterShiftNow))
{
}

AheadRenderKey AheadRenderer::keyNow (const Layer& layer, int note, const LayerSample& sample) const
{
    const auto shift = masterShift();
    return layer.keyForNote (note, sample, shift.pitch, shift.pogo);
}

void AheadRenderer::notePlayed (int note) noexcept
{
    recent.played (note);

    if (std::none_of (layers.begin(), layers.end(), [] (const auto& layer) { return layer->missedAhead; }))
        return;

    // Signalling takes no lock (the waiting side holds it); a wake that comes just before the
    // thread waits is caught by its next poll.
    wakeRequested = true;
    wakeUp.notify_one();
}

bool AheadRenderer::isWorthKeeping (const AheadRenderKey& key, const AheadRenderKey& now) noexcept
{
    // A sound at another pitch or Pogo stays of use: a note near that pitch plays it varispeed,
    // warped to its Pogo, and an automation comes back to the values it visited.
    return key.differsOnlyInPitchAndPogo (now);
}

AheadRenderer::~AheadRenderer()
{
    stop();
}

void AheadRenderer::start()
{
    if (worker.joinable())
        return;

    exitRequested = false;
    worker = std::thread ([this] { run(); });
}

void AheadRenderer::stop()
{
    if (!worker.joinable())
        return;

    {
        // Setting the flag under the lock keeps it from landing between the worker's check and its
        // sleep, where the notification would be lost and join would have to wait out the poll.
        const std::lock_guard<std::mutex> lock (wakeLock);
        exitRequested = true;
    }

    wakeUp.notify_all();
    worker.join();
}

void AheadRenderer::wake() const
{
    {
        const std::lock_guard<std::mutex> lock (wakeLock);
        wakeRequested = true;
    }

    wakeUp.notify_all();
}

bool AheadRenderer::waitUntilReady (int timeoutMs) const
{
    // Two idle passes after the call: the second began after anything the caller changed.
    const auto target = idlePasses.load() + 2;
    wake();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Only passes that find nothing to render count, so a long queue keeps this waiting until the
    // timeout.
    while (worker.joinable() && idlePasses.load() < target)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (2);
    }

    return worker.joinable();
}

void AheadRenderer::run()
{
    juce::Thread::setCurrentThreadName ("Render ahead"); // Linux takes at most 15 characters

    while (!shouldExit())
    {
        for (auto& layer : layers)
            layer->provideEngines();

        keysLooked.clear();

        if (!renderMostWanted())
        {
            releaseUnwantedSounds();
            ++idlePasses;
            const auto waitMs = nextPollMs();
            std::unique_lock<std::mutex> lock (wakeLock);
            // The condition is tested before sleeping, so a wake that arrived during the pass ends
            // the wait at once.
            wakeUp.wait_for (lock, std::chrono::milliseconds (waitMs), [this] { return shouldExit() || wakeRequested; });
            wakeRequested = false;
        }
    }
}

// stillMs adds up the planned waits during which the keys stayed the same; once it reaches
// restAfterMs, the polls are restPollMs apart. A changed key or a pending wake starts it again
// from 0.
int AheadRenderer::nextPollMs()
{
    // Every key a look computes is in keysLooked; while they stay the same, nothing changed that
    // the renderer could act on.
    stillMs = keysLooked == keysBefore && !wakeRequested ? stillMs + (stillMs >= restAfterMs ? restPollMs : pollMs) : 0;
    std::swap (keysBefore, keysLooked);
    return stillMs >= restAfterMs ? restPollMs : pollMs;
}

// The position in this list is the rank in rankFor. firstNote stays in front however many notes
// are played, and a repeated note is dropped so that it does not use up one of the maxNotes
// places.
std::vector<int> AheadRenderer::wantedNotes() const
{
    std::vector<int> notes{ firstNote };

    for (auto note : recent.mostRecentFirst())
        if ((int) notes.size() < maxNotes && std::find (notes.begin(), notes.end(), note) == notes.end())
            notes.push_back (note);

    return notes;
}

void AheadRenderer::notePogo (float pogo) noexcept
{
    if (!pogoSeen)
    {
        pogoSeen = true;
        firstPogo = pogo;
    }

    // Stays set once Pogo has moved, even if it returns to its first value, so the Pogo keys
    // remain in the grid.
    pogoMoved = pogoMoved || pogo != firstPogo;
}

bool AheadRenderer::renderMostWanted()
{
    const auto notes = wantedNotes();
    notePogo (masterShift().pogo);

    // With the notes outside and the layers inside, the first note is looked at in every layer
    // before the second note in any.
    for (auto note : notes)
        for (auto& layer : layers)
        {
            const auto sample = layer->sampleToRenderAhead();

            if (sample == nullptr || sample->isEmpty())
                continue;

            const auto key = keyNow (*layer, note, *sample);
            keysLooked.push_back (key);

            if (!isBypassed (key) && !layer->aheadStore.holds (key) && !isRefused (key) && render (*layer, *sample, key, note))
                return true;
        }

    return renderPitchGrid (lastNotePlayed());
}

std::vector<AheadRenderKey> AheadRenderer::gridKeysAround (const AheadRenderKey& now) const
{
    const auto half = pitchGridSemitones / 2.0f;
    // Takes the middle of the grid cell that the pitch lies in: with a spacing of 2, 3.4 semitones
    // gives floor(1.7) * 2 + 1 = 3. While the pitch moves within one cell these pitches stay the
    // same, so sounds already held still match.
    const auto nearest = std::floor (now.semitones / pitchGridSemitones) * pitchGridSemitones + half;
    std::vector<AheadRenderKey> keys ((size_t) numGridPitches);

    for (int i = 0; i < numGridPitches; ++i)
    {
        const auto step = (i + 1) / 2 * (i % 2 == 0 ? 1 : -1); // 0, -1, +1, ...
        keys[(size_t) i] = now;
        // Near the limits several steps can clamp to the same pitch. A repeat is skipped once the
        // first is held or refused.
        keys[(size_t) i].semitones =
            juce::jlimit (-IPitchEngine::maxShiftSemitones + half, IPitchEngine::maxShiftSemitones - half,
                          nearest + (float) step * pitchGridSemitones);
    }

    // Once Pogo moves, the note's pitch at Pogo values from which every Pogo lies within reach.
    if (pogoMoved)
        for (const auto pogo : pogoGrid)
        {
            keys.push_back (now);
            keys.back().pogo = pogo;
        }

    return keys;
}

bool AheadRenderer::renderPitchGrid (int note)
{
    for (auto& layer : layers)
    {
        const auto sample = layer->sampleToRenderAhead();

        if (sample == nullptr || sample->isEmpty())
            continue;

        for (const auto& key : gridKeysAround (keyNow (*layer, note, *sample)))
            if (!isBypassed (key) && !layer->aheadStore.holds (key) && !isRefused (key) && render (*layer, *sample, key, note))
                return true;
    }

    return false;
}

AheadRenderStore::Rank AheadRenderer::rankFor (const Layer& layer, const LayerSample& sample, const std::vector<int>& notes) const
{
    const auto last = keyNow (layer, lastNotePlayed(), sample);
    const auto grid = gridKeysAround (last);

    // The layer and sample are captured by reference, so the function must not outlive them. With
    // 3 notes and 5 grid keys, the notes rank 0 to 2, the grid 3 to 7 and other pitches or Pogo
    // values 8. The notes' keys are worked out on each call and follow a moving shift, while the
    // grid stays as built.
    return [this, &layer, &sample, notes, grid, last] (const AheadRenderKey& other)
    {
        for (size_t rank = 0; rank < notes.size(); ++rank)
            if (keyNow (layer, notes[rank], sample) == other)
                return (int) rank;

        for (size_t i = 0; i < grid.size(); ++i)
            if (grid[i] == other)
                return (int) (notes.size() + i);

        // A pitch or Pogo an automation visited: wanted least, but kept while there is room, so
        // that a jump back to it finds a sound within reach.
        if (isWorthKeeping (other, last))
            return (int) (notes.size() + grid.size());

        return AheadRenderStore::unwantedRank;
    };
}

void AheadRenderer::releaseUnwantedSounds()
{
    const auto notes = wantedNotes();

    for (auto& layer : layers)
    {
        const auto sample = layer->sampleToRenderAhead();

        if (sample == nullptr || sample->isEmpty())
            layer->aheadStore.releaseUnwanted ([] (const AheadRenderKey&) { return AheadRenderStore::unwantedRank; });
        else
            layer->aheadStore.releaseUnwanted (rankFor (*layer, *sample, notes));
    }
}

bool AheadRenderer::isRefused (const AheadRenderKey& key) const
{
    return std::find (refused.begin(), refused.end(), key) != refused.end();
}

// The result must exceed what the engine gives, because render takes a full buffer for a sound cut
// short; hence the flush, the latency and two spare chunks. One second of a 44.1 kHz sample at a
// rate of 48 kHz counts as 48000 frames before these. An end marker past the sample is cut to its
// length, and one before the start counts as no frames.
int AheadRenderer::framesToHold (const LayerSample& sample, const AheadRenderKey& key) const
{
    const auto start = Layer::startPosition (sample, key.startMs);
    const auto end = std::min ((double) sample.length(), key.endMs / 1000.0 * sample.fileRate);
    const auto sourceFrames = std::max (0.0, end - start) * key.rate / sample.fileRate;
    const auto latency = (double) EngineDriver::flushBaseFrames + EngineDriver::prerollSeconds * key.rate;
    return (int) std::ceil (sourceFrames + EngineDriver::flushFrames (key.rate) + latency + 2 * EngineDriver::chunkFrames);
}

void AheadRenderer::refuse (const AheadRenderKey& key)
{
    if (refused.size() >= maxRefused)
        refused.erase (refused.begin());

    refused.push_back (key);
}

void AheadRenderer::prepareFor (double rate)
{
    if (rate == preparedRate)
        return;

    driver.prepare (rate);
    preparedRate = rate;
}

bool AheadRenderer::render (Layer& layer, const LayerSample& sample, const AheadRenderKey& key, int note)
{
    const auto capacity = framesToHold (sample, key);
    const auto rank = rankFor (layer, sample, wantedNotes());

    // One sound may take at most half the limit: of 12 MiB that is 786432 stereo frames, about 16
    // s at 48 kHz. A longer one is refused, so that later passes do not try it again.
    if ((size_t) capacity * 2 * sizeof (float) > layer.aheadStore.getMemoryLimit() / 2)
    {
        refuse (key);
        return false;
    }

    auto* slot = layer.aheadStore.claim (capacity, rank (key), rank);

    // The key is not refused here, since a voice may let go of a sound and make room by a later
    // pass.
    if (slot == nullptr)
        return false;

    prepareFor (key.rate);

    // Rubber Band keeps traces of earlier sounds through a reset: a freshly prepared engine gives
    // every sound as a voice's engine gives its first. Only the engine the sound takes is prepared.
    voice.engines.prepare (key.rate, 2, PitchEngineSet::Preparing::onDemand);
    voice.rewind (Layer::startPosition (sample, key.startMs), EngineDriver::flushFrames (key.rate));
    voice.engines.startNote (key.engineType, key.semitones);
    voice.prerollPending = true;

    const SourceReader source (sample, key.endMs, key.rate, key.pogo);
    int written = 0;

    for (int fetches = 1;; ++fetches)
    {
        float* const output[] = { slot->audio.getWritePointer (0, written), slot->audio.getWritePointer (1, written) };
        const auto got = driver.fetch (voice, source, output, std::min (fetchFrames, capacity - written));
        written += got;

        // At most 16 * 4096 = 65536 frames pass between checks, about 1.4 s of sound at 48 kHz. A
        // change of pitch or Pogo lets the render go on; another start, end, engine or rate stops
        // it.
        const auto stale = fetches % stalenessCheckFetches == 0 && !isWorthKeeping (key, keyNow (layer, note, sample));

        if (got == 0 || written == capacity || stale || shouldExit())
            break;
    }

    // The engine's memory goes until the next sound: each sound starts on a fresh one anyway.
    voice.engines.prepare (key.rate, 2, PitchEngineSet::Preparing::onDemand);

    // Every way out after claim must publish or abandon the slot. A full buffer may lack the end
    // of the sound and an empty one holds nothing, so their keys are refused, or the next pass
    // would render them again. A stale or interrupted render is not refused, as its key may be
    // wanted later.
    if (written == capacity || written == 0 || !isWorthKeeping (key, keyNow (layer, note, sample)) || shouldExit())
    {
        AheadRenderStore::abandon (*slot);

        if (written == capacity || written == 0)
            refuse (key);

        return true;
    }

    AheadRenderStore::publish (*slot, key, written);
    return true;
}
