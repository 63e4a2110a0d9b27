/*
 * Turns one loaded sample into the sound of one kick layer. The message thread publishes samples
 * and markers, and the audio thread takes them up in beginBlock, starts notes in trigger and mixes
 * them out in render. Per span, render sets the channel gains, lets each active voice follow pitch
 * and marker changes, pulls frames through fetch from a sound rendered ahead, a pitch engine or a
 * cross-fade of both, and sends the summed voices through the effect chain. prepare must come
 * before playback, and beginBlock before the block's notes, as both decide which sample and
 * engines a note meets.
 */
#include "Layer.h"

#include "EnvelopeCurves.h"
#include "KickParamInfo.h"
#include "RootDetector.h"
#include "SampleFileReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stands in for the host rate while that is zero or negative, so that divisions by the rate stay
// finite.
constexpr double fallbackRate = 44100.0;
// Bottom of the gain ramp: gainOf turns this value and anything below it into a gain of exactly 0.
constexpr float silenceDb = -100.0f;

// Indexed by layer, and nameForIndex checks against numLayers rather than this array's size, so
// the two must keep the same count.
const char* const layerNames[] = { "Transient", "Punch", "Top Kick", "Crunch/Bass", "Sub" };
} // namespace

juce::String Layer::nameForIndex (int index)
{
    return juce::isPositiveAndBelow (index, numLayers) ? juce::String (layerNames[index]) : juce::String();
}

Layer::Layer (int index) : name (nameForIndex (index))
{
    // LayerParams starts with a default that knows no index, so the default for this layer is set
    // here.
    params.keyTrack = layerParamDefault (LayerParamId::keyTrack, index) != 0.0;
}

double Layer::playbackRate() const noexcept
{
    // Read once, so that the value tested is also the value returned, even if prepare stores
    // another rate in between.
    const double rate = hostRate;
    return rate > 0.0 ? rate : fallbackRate;
}

void Layer::prepare (double sampleRate, int blockSize, bool offlineOnly, bool onFirstNeed)
{
    hostRate = sampleRate;
    envelope.prepare (sampleRate);

    {
        // Keeps provideEngines, which may run on the render-ahead thread, away from the voices'
        // engine sets while they are prepared again.
        const std::lock_guard<std::mutex> lock (engineMakerLock);
        using Preparing = PitchEngineSet::Preparing;
        // offlineOnly wins when both flags are set: onFirstNeed then has no effect on the engines
        // or on the chain.
        const auto preparing = offlineOnly ? Preparing::onDemand : onFirstNeed ? Preparing::firstNeed : Preparing::everyType;
        enginesOnFirstNeed = preparing == Preparing::firstNeed;
        engineHandover.clear();
        voiceA.engines.prepare (playbackRate(), 2, preparing);
        voiceB.engines.prepare (playbackRate(), 2, preparing);
    }

    // Called after the block above has let go of engineMakerLock: provideEngines takes the same
    // non-recursive mutex and would otherwise deadlock.
    provideEngines();
    prepareScratch (std::max (1, blockSize));
    gainDbRamp.reset (sampleRate, changeRampSeconds);
    panRamp.reset (sampleRate, changeRampSeconds);
    // Resetting a ramp leaves it at its former target. Without this jump the first block would
    // glide from there to the knobs.
    jumpGainAndPanToKnobs();
    chain.makeInstancesOnFirstNeed (onFirstNeed && !offlineOnly);
    chain.prepare (sampleRate, std::max (1, blockSize), offlineOnly || onFirstNeed);
    driver.prepare (playbackRate());
}

void Layer::provideEngines()
{
    const std::lock_guard<std::mutex> lock (engineMakerLock);

    if (!enginesOnFirstNeed)
        return;

    // Takes the newest published sample through its own lock instead of the audio thread's current
    // one, as this may run on either of two other threads. The share keeps the sample alive during
    // the call.
    const auto sample = sampleToRenderAhead();
    engineHandover.provide (sample != nullptr && !sample->isEmpty(), params.pitchEngine, playbackRate());
}

void Layer::exchangeEngines() noexcept
{
    // Judges by the sample the audio thread holds now, which can be older than the one
    // provideEngines went by.
    if (enginesOnFirstNeed)
        engineHandover.exchange ({ &voiceA, &voiceB }, !samples.current().isEmpty(), params.pitchEngine);
}

// Contents are not kept, and a size that fits the memory already held does not allocate again.
void Layer::prepareScratch (int numFrames)
{
    work.setSize (2, numFrames, false, false, true);
    retrieved.setSize (2, numFrames, false, false, true);
    channelGains.setSize (2, numFrames, false, false, true);
    fadingAhead.setSize (2, numFrames, false, false, true);
}

bool Layer::loadSample (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    // Nothing in the layer changes until the read has succeeded, so a failed load keeps the former
    // sample, markers and envelope.
    auto sample = SampleFileReader::read (file, formatManager);

    if (sample == nullptr)
        return false;

    // The former sample's markers mean nothing for the new one. A negative end marker stands for
    // the end of the sample.
    params.sampleStartMs = 0.0f;
    params.sampleEndMs = -1.0f;

    // When no root is found, rootNote and rootDetected keep their values.
    if (auto root = detectRootNote (sample->audio, sample->fileRate))
    {
        params.rootNote = *root;
        params.rootDetected = true;
    }

    // Comes after the markers are reset, because the fit starts from sampleStartMs.
    params.sustainMarkerMs = Envelope::fitToSample (params.envelope, sample->audio, sample->fileRate, params.sampleStartMs);

    // The id goes into every AheadRenderKey made by keyFor, so sounds rendered from the former
    // sample do not pass for this one. It is set before publishing, after which the sample must
    // not change.
    sample->id = LayerSample::makeId();
    publishSample (std::move (sample));
    missingSample.clear();
    return true;
}

void Layer::publishSample (SampleHandover::SharedSample sample)
{
    // Passes a share and keeps one, which is moved into aheadSample below.
    samples.publish (sample);

    {
        const std::lock_guard<std::mutex> lock (aheadSampleLock);
        aheadSample = std::move (sample);
    }

    // Runs with aheadSampleLock released. provideEngines takes engineMakerLock first and
    // aheadSampleLock inside it, so calling it under aheadSampleLock would lock that mutex twice.
    provideEngines();
}

SampleHandover::SharedSample Layer::sampleToRenderAhead() const
{
    const std::lock_guard<std::mutex> lock (aheadSampleLock);
    return aheadSample;
}

void Layer::clearSample()
{
    // An empty sample also stops the voices when the audio thread takes it up.
    publishSample (std::make_shared<LayerSample>());
    params.sampleStartMs = 0.0f;
    params.sampleEndMs = -1.0f;
    params.sustainMarkerMs = -1.0f;
    missingSample.clear();
}

void Layer::beginBlock() noexcept
{
    // A new sample that holds audio leaves the voices active, and liveSource reads from it from
    // this block on.
    if (samples.acceptPending() && samples.current().isEmpty())
        stopVoices();

    // Follows the take-up above, so the exchange sees the sample this block will play.
    exchangeEngines();
}

bool Layer::isSounding() const noexcept
{
    return voiceA.active || voiceB.active;
}

void Layer::stopVoices() noexcept
{
    voiceA.stop();
    voiceB.stop();
}

float Layer::effectiveEndMs (const LayerSample& sample) const noexcept
{
    const float endMarker = params.sampleEndMs;

    // A marker at 0 counts as set; only negative values fall through to the length. With -1 and
    // 22050 frames at 44100 Hz the end is 500 ms.
    if (endMarker >= 0.0f)
        return endMarker;

    return (float) sample.lengthMs();
}

float Layer::effectiveEndMs() const noexcept
{
    // Uses the newest published sample, for the message thread; audio code passes
    // samples.current() to the other overload.
    return effectiveEndMs (samples.latest());
}

float Layer::sustainEndMs() const noexcept
{
    // The leading :: reaches the free function, which this member of the same name would otherwise
    // hide.
    return ::sustainEndMs (params.envelope, params.sampleStartMs, params.sustainMarkerMs, samples.latest().lengthMs());
}

float Layer::totalPitch (float keyTrackSemitones, float masterPitchNow) const noexcept
{
    // fine is in cents, the rest in semitones: fine 50, pitch 2, key tracking 3 and master -1 give
    // 4.5.
    return params.fine / 100.0f + params.pitch + keyTrackSemitones + masterPitchNow;
}

float Layer::keyTrackFor (int note) const noexcept
{
    // With root note 36, note 39 gives +3 semitones, and the root itself plays unshifted.
    return params.keyTrack ? (float) (note - params.rootNote) : 0.0f;
}

// Gathers the settings that shape the engine's output as they stand at the call. trigger looks up
// sounds by this key, and followChanges compares a fresh one with the key of the sound being
// played.
AheadRenderKey Layer::keyFor (const LayerSample& sample, float keyTrackSemitones, float masterPitchNow,
                              float pogoNow) const noexcept
{
    AheadRenderKey key;
    key.sampleId = sample.id;
    key.startMs = params.sampleStartMs;
    key.endMs = effectiveEndMs (sample);
    // An engine number out of range is pulled to the nearest valid type, so lookups and engine
    // starts get a usable one.
    key.engineType = juce::jlimit (0, numPitchEngineTypes - 1, params.pitchEngine.get());
    key.semitones = totalPitch (keyTrackSemitones, masterPitchNow);
    key.pogo = pogoNow;
    key.rate = playbackRate();
    return key;
}

AheadRenderKey Layer::keyForNote (int note, const LayerSample& sample, float masterPitchNow, float pogoNow) const noexcept
{
    return keyFor (sample, keyTrackFor (note), masterPitchNow, pogoNow);
}

double Layer::startPosition (const LayerSample& sample, float startMs) noexcept
{
    const auto start = startMs / 1000.0 * sample.fileRate;
    // Stops two frames before the end, leaving a following frame to interpolate with: a 1000-frame
    // sample starts at 998 at the latest. Samples of one or two frames start at 0.
    return start < 0.0 ? 0.0 : std::min (start, (double) std::max (0, sample.length() - 2));
}

SourceReader Layer::liveSource() const noexcept
{
    const auto& sample = samples.current();
    // Built anew for each use, so a moved end marker, a new Pogo amount or another sample counts
    // from the next fetch.
    return { sample, effectiveEndMs (sample), playbackRate(), pogo };
}

void Layer::trigger (int note, bool anySolo) noexcept
{
    const auto& sample = samples.current();

    if ((anySolo && !params.solo) || sample.isEmpty())
        return;

    // The chain stops with the layer's last voice and keeps what it held then: a new sound
    // after that silence starts on a clear chain, as the first did.
    if (!voiceA.active && !voiceB.active)
    {
        chain.reset();
        jumpGainAndPanToKnobs();
    }

    // Only a voice that can still be heard is moved to the fade; with an idle envelope voice A is
    // simply started over.
    if (voiceA.active && !envelope.isIdle())
    {
        // The swap carries the old sound's engines and readers along. Whatever was still fading in
        // voice B is cut here, as its voice now serves the new note.
        std::swap (voiceA, voiceB);
        voiceB.active = true;
        // Read before envelope.start below restarts the one envelope, which belongs to voice A
        // alone; voice B fades from this level by its own counter.
        voiceB.fadeStartLevel = envelope.getLevel();
        // At 48000 Hz, 150 ms gives 7200 frames. The minimum of 1 matters because renderVoice
        // divides by it.
        voiceB.fadeLength = std::max (1, (int) (fadeMs / 1000.0 * playbackRate()));
        voiceB.fadePosition = 0;
    }

    // After a swap this voice may still hold a sound from an earlier note, which must be let go
    // before ahead is assigned again.
    voiceA.leaveAhead();
    voiceA.active = true;
    voiceA.keyTrackSemitones = keyTrackFor (note);

    const auto key = keyFor (sample, voiceA.keyTrackSemitones, masterPitch, pogo);
    voiceA.rewind (startPosition (sample, key.startMs), EngineDriver::flushFrames (playbackRate()));
    // Counted in host frames; renderVoice counts them down in silence before it touches the
    // envelope.
    voiceA.delayRemaining = (int) std::lround (params.delayMs / 1000.0 * playbackRate());

    missedAhead = false;

    if (playAhead)
    {
        voiceA.ahead = aheadStore.acquire (key, ++notesPlayed);
        // A miss counts only from bypassSemitones of shift upward. Below that the note goes
        // straight to the engine branch, without looking for a nearby pitch.
        missedAhead = voiceA.ahead == nullptr && std::abs (key.semitones) >= PitchEngineSet::bypassSemitones;

        // Without the sound for its pitch, a note takes the nearest pitch held rather than start
        // an engine, whose pre-roll would make this block late; the exact sound comes for later notes.
        if (missedAhead)
            voiceA.ahead = aheadStore.acquireNearest (key, AheadSoundReader::maxVarispeedSemitones,
                                                      AheadSoundReader::maxPogoDifference, notesPlayed);
    }

    if (voiceA.ahead != nullptr)
        voiceA.aheadReader.start (voiceA.ahead->audio, voiceA.ahead->key.semitones, key.semitones, 0,
                                  warpFor (voiceA, voiceA.ahead->key, key));
    else
    {
        voiceA.engines.startNote (key.engineType, key.semitones, !playingLive);
        voiceA.prerollPending = true;
    }

    // The envelope runs on sample time in ms, from the same start and end markers that the key
    // holds.
    const auto sustainEnd = ::sustainEndMs (params.envelope, key.startMs, params.sustainMarkerMs, sample.lengthMs());
    envelope.start (sustainEnd, key.endMs, key.startMs);

    triggerFlag = true;
}

void Layer::release() noexcept
{
    // Acts on voice A alone, since a sound in voice B is already fading by its own counter.
    envelope.releaseFade (fadeMs);
}

void Layer::resetVoices() noexcept
{
    for (auto* voice : { &voiceA, &voiceB })
    {
        voice->stop();
        voice->engines.resetAll();
    }

    envelope.reset();
    jumpGainAndPanToKnobs();
}

float Layer::gainDbKnob() const noexcept
{
    // The floor keeps the ramp finite, even for a knob at minus infinity.
    return std::max (silenceDb, params.gainDb.get());
}

float Layer::gainOf (float gainDb) noexcept
{
    return gainDb > silenceDb ? juce::Decibels::decibelsToGain (gainDb, silenceDb) : 0.0f;
}

void Layer::jumpGainAndPanToKnobs() noexcept
{
    gainDbRamp.setCurrentAndTargetValue (gainDbKnob());
    panRamp.setCurrentAndTargetValue (params.pan);
}

void Layer::followGainAndPan (int n) noexcept
{
    gainDbRamp.setTargetValue (gainDbKnob());
    panRamp.setTargetValue (params.pan);

    const auto sign = params.phase ? -1.0f : 1.0f;
    auto* left = channelGains.getWritePointer (0);
    auto* right = channelGains.getWritePointer (1);
    // Asked after the targets are set and before the loop, whose getNextValue calls use up the
    // ramps.
    const auto moving = gainDbRamp.isSmoothing() || panRamp.isSmoothing();

    for (int i = 0; i < n; ++i)
    {
        const auto gain = gainOf (gainDbRamp.getNextValue());
        const auto pan = panRamp.getNextValue();
        // Pan only turns down the opposite side: 0.25 gives left 0.75 and right 1, -0.5 gives left
        // 1 and right 0.5. The sign flips both channels alike.
        left[i] = gain * (pan > 0.0f ? 1.0f - pan : 1.0f) * sign;
        right[i] = gain * (pan < 0.0f ? 1.0f + pan : 1.0f) * sign;

        // Values at rest fill the rest of the span at once.
        if (!moving)
        {
            std::fill (left + 1, left + n, left[0]);
            std::fill (right + 1, right + n, right[0]);
            break;
        }
    }
}

void Layer::followChanges (LayerVoice& voice) noexcept
{
    // Changes that arrive during a cross-fade wait until it ends, as a voice has room for one
    // sound leaving at a time.
    if (voice.ahead != nullptr && voice.handoverRemaining == 0 && voice.leaving == nullptr)
    {
        const auto& sound = voice.ahead->key;
        const auto now = keyFor (samples.current(), voice.keyTrackSemitones, masterPitch, pogo);

        // Tried from strict to costly: a change the held sound cannot express needs the engine, a
        // small pitch or Pogo change bends the reading, a larger one looks for a nearer sound, and
        // the engine is the last resort.
        if (sound.differsWhileSoundingBeyondPitchAndPogo (now))
            handOverToEngine (voice);
        else if (AheadSoundReader::canReach (sound.semitones, now.semitones)
                 && AheadSoundReader::canReachPogo (sound.pogo, now.pogo))
            voice.aheadReader.follow (voice.ahead->audio, now.semitones, warpFor (voice, sound, now));
        else if (!moveToNearerSound (voice, now))
            handOverToEngine (voice);
    }

    // An engine follows pitch directly, including while it is being faded in over the sound
    // rendered ahead.
    if (voice.ahead == nullptr || voice.handoverRemaining > 0)
        if (auto* engine = voice.engines.active())
            engine->setPitchSemitones (totalPitch (voice.keyTrackSemitones, masterPitch));
}

void Layer::handOverToEngine (LayerVoice& voice) noexcept
{
    // The engine starts on the sample where the sound rendered ahead stands and lines its output
    // up with it; past the sample's end there is nothing left for it to follow.
    const auto source = liveSource();
    // Frames read count at the host rate; the step turns them into progress through the file,
    // which positionAt then maps to a place in it.
    const auto progress = voice.aheadReader.framesRead() * source.step();
    const auto position = source.positionAt (voice.startPosition, progress);

    // Leaves the voice on its held sound, with no cross-fade begun.
    if (source.isPastEnd (position))
        return;

    voice.progress = progress;
    voice.position = position;
    voice.sourceEnded = false;
    voice.flushRemaining = EngineDriver::flushFrames (playbackRate());
    voice.engines.startNote (voice.ahead->key.engineType, totalPitch (voice.keyTrackSemitones, masterPitch));
    voice.prerollPending = true;
    // From here fetch runs the engine and blends the held sound out until this count reaches 0.
    voice.handoverRemaining = handoverFrames;
}

bool Layer::moveToNearerSound (LayerVoice& voice, const AheadRenderKey& now) noexcept
{
    // Both sounds keep time with the sample: the nearer one is read from the same frame on.
    const auto* nearer = playAhead ? aheadStore.acquireNearest (now, AheadSoundReader::maxVarispeedSemitones,
                                                                AheadSoundReader::maxPogoDifference, ++notesPlayed)
                                   : nullptr;

    if (nearer == nullptr)
        return false;

    const auto frame = voice.aheadReader.framesRead();
    voice.leaving = voice.ahead;
    // The old reader keeps its place for the fade-out, while the other one is restarted below for
    // the new sound.
    std::swap (voice.leavingReader, voice.aheadReader);
    voice.ahead = nearer;
    voice.aheadReader.start (nearer->audio, nearer->key.semitones, now.semitones, frame, warpFor (voice, nearer->key, now));
    voice.switchRemaining = handoverFrames;
    return true;
}

AheadSoundReader::Warp Layer::warpFor (const LayerVoice& voice, const AheadRenderKey& sound,
                                       const AheadRenderKey& now) const noexcept
{
    // The span the warp bends, from the voice's start to the end marker, in host frames (SourceReader).
    const auto& sample = samples.current();
    // An end marker at 500 ms and a start at frame 2205 of a 44100 Hz file span 19845 file frames,
    // which is 21600 host frames at 48000 Hz.
    const auto spanFrames = (now.endMs / 1000.0 * sample.fileRate - voice.startPosition) * now.rate / sample.fileRate;
    return AheadSoundReader::warpFor (sound.pogo, now.pogo, spanFrames);
}

void Layer::fadeFromLeavingSound (LayerVoice& voice, float* const* output, int numFrames) noexcept
{
    const auto& sound = *voice.leaving;
    const auto frames = std::min (numFrames, voice.switchRemaining);
    auto* const* leaving = fadingAhead.getArrayOfWritePointers();
    const auto got = voice.leavingReader.read (sound.audio, sound.frames, leaving, frames);

    // A sound that ends during the fade counts as silence; without this, old scratch contents
    // would be mixed in.
    for (int c = 0; c < 2; ++c)
        std::fill (leaving[c] + got, leaving[c] + frames, 0.0f);

    for (int i = 0; i < frames; ++i)
    {
        // With 256 frames the new sound starts at gain 0, reaches 0.5 when 128 remain and ends at
        // 255/256. The two gains add up to 1, so matching signals keep their level.
        const auto newGain = 1.0f - (float) voice.switchRemaining / (float) handoverFrames;

        for (int c = 0; c < 2; ++c)
            output[c][i] = output[c][i] * newGain + leaving[c][i] * (1.0f - newGain);

        --voice.switchRemaining;
    }

    if (voice.switchRemaining == 0)
    {
        // The hold taken when the sound was acquired ends only now, since the reader needed its
        // audio up to the last faded frame.
        AheadRenderStore::release (sound);
        voice.leaving = nullptr;
    }
}

int Layer::fetchAhead (LayerVoice& voice, float* const* output, int maxFrames) noexcept
{
    const auto& sound = *voice.ahead;
    const auto count = voice.aheadReader.read (sound.audio, sound.frames, output, maxFrames);

    if (voice.leaving != nullptr)
        fadeFromLeavingSound (voice, output, count);

    // The play head follows the sound.
    const auto source = liveSource();
    voice.position = source.positionAt (voice.startPosition, voice.aheadReader.framesRead() * source.step());
    return count;
}

void Layer::fadeOutOfAhead (LayerVoice& voice, float* const* output, int numFrames) noexcept
{
    const auto& sound = *voice.ahead;
    const auto frames = std::min (numFrames, voice.handoverRemaining);
    auto* const* ahead = fadingAhead.getArrayOfWritePointers();
    const auto got = voice.aheadReader.read (sound.audio, sound.frames, ahead, frames);

    for (int c = 0; c < 2; ++c)
        std::fill (ahead[c] + got, ahead[c] + frames, 0.0f);

    for (int i = 0; i < frames; ++i)
    {
        const auto engineGain = 1.0f - (float) voice.handoverRemaining / (float) handoverFrames;

        for (int c = 0; c < 2; ++c)
            output[c][i] = output[c][i] * engineGain + ahead[c][i] * (1.0f - engineGain);

        --voice.handoverRemaining;
    }

    // Once the sound is dropped, fetch takes the engine's output alone.
    if (voice.handoverRemaining == 0)
        voice.leaveAhead();
}

int Layer::fetch (LayerVoice& voice, float* const* output, int maxFrames) noexcept
{
    // With no hand-over under way the engine stays untouched. During one, both sources are read
    // for the same frames.
    if (voice.ahead != nullptr && voice.handoverRemaining == 0)
        return fetchAhead (voice, output, maxFrames);

    const auto got = driver.fetch (voice, liveSource(), output, maxFrames);

    if (voice.ahead != nullptr)
        fadeOutOfAhead (voice, output, got);

    return got;
}

void Layer::renderVoice (LayerVoice& voice, bool fading, int n, const float* duckGains) noexcept
{
    followChanges (voice);

    const auto* gainL = channelGains.getReadPointer (0);
    const auto* gainR = channelGains.getReadPointer (1);
    auto* const* engineOut = retrieved.getArrayOfWritePointers();
    int got = 0;
    auto* outL = work.getWritePointer (0);
    auto* outR = work.getWritePointer (1);

    // i walks the output span and j the frames last fetched. They drift apart when a delay ends
    // inside the span or a fetch returns fewer frames than asked.
    for (int i = 0, j = 0; i < n; ++i)
    {
        if (voice.delayRemaining > 0)
        {
            --voice.delayRemaining;
            continue;
        }

        // Voice B ends by its frame count, voice A when the envelope is idle.
        const auto finished = fading ? voice.fadePosition >= voice.fadeLength : envelope.isIdle();

        if (!finished && j >= got)
        {
            got = fetch (voice, engineOut, n - i);
            j = 0;
        }

        // A fetch that returned nothing means the source has run dry, which ends the voice just as
        // a finished envelope does.
        if (finished || j >= got)
        {
            voice.active = false;
            voice.leaveAhead();

            // A voice whose engine ran dry before its envelope ended leaves silence behind: the
            // next note's attack must start from 0, as after any other silence.
            if (!fading)
                envelope.reset();

            break;
        }
        const auto l = engineOut[0][j];
        const auto r = engineOut[1][j];
        ++j;

        float level;
        // A fade of 4 frames from level 0.8 gives 0.8, 0.6, 0.4 and 0.2, and the voice stops at
        // the next frame.
        if (fading)
            level = (1.0f - (float) voice.fadePosition++ / (float) voice.fadeLength) * voice.fadeStartLevel;
        else
            level = envelope.next();

        if (duckGains != nullptr)
            level *= duckGains[i];

        // Added rather than assigned, because both voices share the work buffer.
        outL[i] += level * l * gainL[i];
        outR[i] += level * r * gainR[i];
    }
}

void Layer::render (juce::AudioBuffer<float>& output, int start, int n, const float* duckGains) noexcept
{
    // While muted nothing is read, so sounding voices keep their place instead of running on.
    if ((!voiceA.active && !voiceB.active) || params.mute || samples.current().isEmpty() || n < 1)
        return;

    // Enlarges the buffers for a span longer than the prepared block, before anything is written
    // to them.
    if (work.getNumSamples() < n)
        prepareScratch (n);

    work.clear (0, n);
    // Runs once per span, ahead of both voices, so they share one set of gains and the ramps
    // advance only once.
    followGainAndPan (n);

    if (voiceA.active)
        renderVoice (voiceA, false, n, duckGains);

    if (voiceB.active)
        renderVoice (voiceB, true, n, duckGains);

    // Works on the sum, so a note and the one it interrupts pass through the same effects
    // together.
    chain.process (work.getArrayOfWritePointers(), 2, n);

    // A mono output takes the left channel alone, and channels beyond the second are left as they
    // are.
    for (int c = 0; c < std::min (2, output.getNumChannels()); ++c)
        output.addFrom (c, start, work, c, 0, n);
}
