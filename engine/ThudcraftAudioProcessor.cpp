/*
 * Turns MIDI notes into the finished stereo kick and moves whole kicks in and out of the engine.
 * processBlock cuts a block at its events and at loop retriggers; state changes for a note happen
 * between the cuts, in handleEvent, and renderSpan turns the stretches between into sound. Layers
 * add into the buffer, the stretch may pull them through renderSource instead, and the master
 * section and preview follow. The message thread sets values the audio thread reads as it renders,
 * while offline renders suspend live processing and use the same path.
 */
#include "ThudcraftAudioProcessor.h"

#include "../files/RegularFiles.h"
#include "KickParamInfo.h"

#include <optional>

namespace
{
// Layers from this index on are ducked: of five layers, 3 and 4 are and 0 to 2 are not.
constexpr int firstBassLayer = 3;
} // namespace

juce::AudioProcessor::BusesProperties ThudcraftAudioProcessor::busLayout()
{
    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ThudcraftAudioProcessor::ThudcraftAudioProcessor (EditorFactory editorFactory, StateBlockCodec stateCodec) :
    juce::AudioProcessor (busLayout()), makeEditor (std::move (editorFactory)), stateBlockCodec (std::move (stateCodec))
{
    for (int i = 0; i < Layer::numLayers; ++i)
        layers[(size_t) i] = std::make_unique<Layer> (i);

    // The layers come first: until the loop above has run, the array handed over here holds null
    // pointers.
    hostParameters = std::make_unique<HostParameters> (*this, layers, master, masterSection);

    formatManager.registerBasicFormats();
}

ThudcraftAudioProcessor::~ThudcraftAudioProcessor()
{
    // The codec and the editor factory may hold what owns this processor's long jobs (the
    // plug-in's session): let it go, and its jobs end, while every part of the processor stands.
    stateBlockCodec = {};
    makeEditor = nullptr;
    aheadRenderer.stop(); // it reads the layers and the master section
    // previewSource is declared after the transport and so destroyed before it; detaching it here
    // keeps the transport from pointing at a freed source.
    previewTransport.setSource (nullptr);
}

juce::AudioProcessorEditor* ThudcraftAudioProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

namespace
{
/** Some hosts (Ardour, through the LV2 wrapper) save and restore state on a thread of their own,
    while the plug-in's message thread runs the editor: the message thread is held for as long
    as the kick is read or replaced. Nothing happens when called on the message thread, or
    without one. */
class MessageThreadHeld
{
public:
    MessageThreadHeld()
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && !mm->isThisTheMessageThread())
            lock.emplace();
    }

private:
    // Empty when no lock was needed; otherwise the lock is released when the holder goes out of
    // scope.
    std::optional<juce::MessageManagerLock> lock;
};
} // namespace

void ThudcraftAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (stateBlockCodec.write == nullptr)
        return;

    const MessageThreadHeld held;
    stateBlockCodec.write (*this, destData);
}

void ThudcraftAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Without a codec, or with an empty block, the current kick stays as it is.
    if (stateBlockCodec.read == nullptr || data == nullptr || sizeInBytes <= 0)
        return;

    const MessageThreadHeld held;
    stateBlockCodec.read (*this, data, sizeInBytes);
}

void ThudcraftAudioProcessor::kickReplaced (const std::vector<float>& parametersBefore)
{
    hostParameters->reportChangesSince (parametersBefore);
    ++kickReplacedCount;
}

bool ThudcraftAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void ThudcraftAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    juce::ignoreUnused (maximumExpectedSamplesPerBlock); // blocks are rendered in chunks of at most maxChunkSamples

    for (auto& layer : layers)
        layer->prepare (sampleRate, maxChunkSamples, offlineOnly, preparingOnFirstNeed);

    // Making effects later is for live processors: an offline-only one passes false here even if
    // preparingOnFirstNeed is set, and has its chain limited by the last argument of the next
    // call.
    masterChain.makeInstancesOnFirstNeed (preparingOnFirstNeed && !offlineOnly);
    masterChain.prepare (sampleRate, maxChunkSamples, offlineOnly || preparingOnFirstNeed);
    masterSection.prepare (sampleRate);
    masterStretch.prepare (sampleRate, !offlineOnly);
    hostPace.prepare (sampleRate);
    // Large enough for a chunk and for a pull by the stretch, so that renderSource need not
    // allocate in the audio thread.
    sourceBuffer.setSize (2, std::max (maxChunkSamples, MasterStretch::sourceChunkFrames));

    previewTransport.prepareToPlay (maxChunkSamples, sampleRate);
    previewBuffer.setSize (2, maxChunkSamples);
}

void ThudcraftAudioProcessor::releaseResources()
{
    previewTransport.releaseResources();
}

bool ThudcraftAudioProcessor::isPlayingLive() const noexcept
{
    return !renderingOffline && !isNonRealtime() && !(judgingHostPace && hostPace.isAheadOfRealTime());
}

bool ThudcraftAudioProcessor::anyLayerSoloed() const noexcept
{
    return std::any_of (layers.begin(), layers.end(), [] (const auto& layer) { return layer->params.solo.get(); });
}

void ThudcraftAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    blocksProcessed.fetch_add (1, std::memory_order_relaxed);

    buffer.clear();
    // Notes from the editor join the host's events before the loop below reads them, so both take
    // the same path.
    screenNotes.drainInto (midi);

    // The pace is updated before isPlayingLive reads it, so the decision already takes this block
    // into account. It is made once here for the layers, which keep it for the whole block.
    hostPace.blockStarted (numSamples, paceClock.load (std::memory_order_relaxed)());
    const auto playingLive = isPlayingLive();
    const auto playAhead = renderingAhead && playingLive;
    // The stretch may still be on its thread from a note that began live. Waiting for it then
    // keeps frames from going missing when blocks come faster than the thread works.
    masterStretch.setWaitingForThread (!playingLive);

    for (auto& layer : layers)
    {
        layer->playingLive = playingLive;
        layer->playAhead = playAhead;
        layer->beginBlock();
    }

    loop.beginBlock (numSamples, getSampleRate(), getPlayHead());

    // Every event acts on its own sample: the block is rendered in spans between events.
    MasterSection::NoteOns noteOns;
    int position = 0;

    for (const auto metadata : midi)
    {
        // Keeps every event inside the block and never before the last one: in a block of 64
        // samples, a first event stamped -3 acts at 0 and one stamped 70 acts at 64, after the
        // last sample.
        const auto eventPosition = juce::jlimit (position, numSamples, metadata.samplePosition);
        renderWithRetriggers (buffer, position, eventPosition, noteOns);
        position = eventPosition;
        // The loop hears of the event once the samples before it are rendered, so a held note
        // cannot retrigger in a span that precedes it.
        loop.noteEvent (metadata.getMessage());
        handleEvent (metadata.getMessage(), eventPosition, noteOns);
    }

    renderWithRetriggers (buffer, position, numSamples, noteOns);
    loop.endBlock();
    // The meter reads the finished block, with the preview and the output gain in it.
    masterSection.updateMeter (buffer);

    // The incoming events end here; the sidechain starts from an empty buffer and gets the
    // position of the block's last note-on, loop retriggers included.
    midi.clear();
    sidechain.sidechainPass (midi, numSamples, noteOns.seen, noteOns.lastPosition);
}

void ThudcraftAudioProcessor::handleEvent (const juce::MidiMessage& message, int position,
                                           MasterSection::NoteOns& noteOns) noexcept
{
    if (message.isController())
    {
        masterSection.handleController (message);
    }
    else if (message.isNoteOn())
    {
        // Each note-on overwrites the one before, so the last position in the block is what
        // remains.
        noteOns = { true, position };
        masterSection.startNote (message.getVelocity());

        // Must be asked before the layers are triggered below, while isSilent still tells of the
        // time before this note.
        if (isSilent())
            masterSection.startFromRest();

        // The stretch starts over with each note: on its thread when rendering ahead is on and the
        // block is live, otherwise in line. Moving from the thread to in line waits for work
        // already posted.
        masterStretch.restart (renderingAhead && isPlayingLive());
        distributeToLayers(); // a controller just before the note counts for it

        // Read once, so that every layer judges this note by the same solo state even if a switch
        // moves meanwhile.
        const auto anySolo = anyLayerSoloed();

        for (auto& layer : layers)
            layer->trigger (message.getNoteNumber(), anySolo);

        aheadRenderer.notePlayed (message.getNoteNumber());

        duck.start();
    }
    else if (message.isNoteOff())
    {
        for (auto& layer : layers)
            layer->release();
    }
}

void ThudcraftAudioProcessor::renderWithRetriggers (juce::AudioBuffer<float>& buffer, int start, int end,
                                                    MasterSection::NoteOns& noteOns) noexcept
{
    // Splits the span at each retrigger: from 0 to 100 with one at 40, it renders 0 to 40, starts
    // the note at 40, then looks again from 40. A negative answer means none is left. The loop
    // must give each retrigger once; giving the same one again would keep this from ending.
    for (auto at = loop.retriggerWithin (start, end); at >= 0; at = loop.retriggerWithin (start, end))
    {
        renderSpan (buffer, start, at);
        handleEvent (loop.retriggerMessage(), at, noteOns);
        start = at;
    }

    renderSpan (buffer, start, end);
}

void ThudcraftAudioProcessor::renderSpan (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    // A span of 1200 samples becomes chunks of 512, 512 and 176. An empty span renders nothing, so
    // several events on one sample cost no audio work. The stretch knobs are read again for each
    // chunk.
    for (auto chunkStart = start; chunkStart < end; chunkStart += maxChunkSamples)
    {
        const auto n = std::min (maxChunkSamples, end - chunkStart);
        const auto ratio = getKickParamInfo (MasterParamId::stretchRatio).clamp (master.stretchRatio.get());
        const auto splitMs = getKickParamInfo (MasterParamId::stretchSplitMs).clamp (master.stretchSplitMs.get());

        if (masterStretch.isNeeded (ratio) && buffer.getNumChannels() > 0)
        {
            auto* left = buffer.getWritePointer (0, chunkStart);
            // A mono output still needs somewhere for the stretch to write its right channel; what
            // lands there is not heard.
            auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, chunkStart) : spareChannel.data();
            masterStretch.render (left, right, n, ratio, splitMs, *this);
        }
        else
        {
            renderKick (buffer, chunkStart, n);
            const auto* left = buffer.getNumChannels() > 0 ? buffer.getReadPointer (0, chunkStart) : spareChannel.data();
            const auto* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, chunkStart) : left;
            // The stretch is handed the plain kick too while it is not needed, with left standing
            // in for a missing right channel.
            masterStretch.advance (left, right, n);
        }

        masterSection.processMaster (buffer, chunkStart, n);
        // Mixed in between the two master steps: the audition skips the master processing but
        // follows the output gain.
        mixPreview (buffer, chunkStart, n);
        masterSection.applyOutputGain (buffer, chunkStart, n);
    }
}

// The render-ahead side calls this too, through the function given to aheadRenderer, so sounds
// made ahead and live ones take their pitch and pogo from the same place.
AheadRenderer::MasterShift ThudcraftAudioProcessor::masterShift() const noexcept
{
    return { masterSection.pitchOffset(), getKickParamInfo (MasterParamId::pogoAmount).clamp (master.pogoAmount.get()) };
}

// Runs at each note-on and before each renderKick, so a moved knob or controller reaches the
// layers by the next piece rendered.
void ThudcraftAudioProcessor::distributeToLayers() noexcept
{
    const auto shift = masterShift();
    const auto fadeMs = juce::jlimit (0.0f, maxInterruptFadeMs, interruptFadeMs.get());

    for (auto& layer : layers)
    {
        layer->masterPitch = shift.pitch;
        layer->pogo = shift.pogo;
        layer->fadeMs = fadeMs;
    }
}

// Called back by masterStretch when it needs input. The layers add to what is in the buffer, so it
// is cleared first; otherwise the previous pull would sound again.
void ThudcraftAudioProcessor::renderSource (float* left, float* right, int numFrames) noexcept
{
    sourceBuffer.clear (0, numFrames);
    renderKick (sourceBuffer, 0, numFrames);
    std::copy_n (sourceBuffer.getReadPointer (0), numFrames, left);
    std::copy_n (sourceBuffer.getReadPointer (1), numFrames, right);
}

// Adds to the buffer and does not clear it. numSamples may be at most maxChunkSamples, the length
// of duckGains.
void ThudcraftAudioProcessor::renderKick (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    distributeToLayers();
    duck.fillGains (duckGains.data(), numSamples, currentSampleRate);

    // A null gain pointer leaves a layer unducked.
    for (int i = 0; i < Layer::numLayers; ++i)
        layers[(size_t) i]->render (buffer, start, numSamples, i >= firstBassLayer ? duckGains.data() : nullptr);
}

void ThudcraftAudioProcessor::mixPreview (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();

    // Without a preview the transport's lock is never touched.
    auto engaged = engagedPreview.load (std::memory_order_acquire);

    if (engaged == 0 || numChannels < 1 || numSamples < 1)
        return;

    // previewBuffer has two channels, so output channels beyond the second get no preview.
    const auto previewChannels = std::min (numChannels, previewBuffer.getNumChannels());
    previewBuffer.clear();
    previewTransport.getNextAudioBlock (juce::AudioSourceChannelInfo (&previewBuffer, 0, numSamples));

    for (int c = 0; c < previewChannels; ++c)
        buffer.addFrom (c, start, previewBuffer, c, 0, numSamples, previewGain);

    // Finished (its fade-out block included): disengage, unless a newer preview started meanwhile.
    if (!previewTransport.isPlaying())
        engagedPreview.compare_exchange_strong (engaged, 0, std::memory_order_acq_rel);
}

void ThudcraftAudioProcessor::startPreview (const juce::File& file)
{
    auto* reader = RegularFiles::isRegularFile (file) ? formatManager.createReaderFor (file) : nullptr;

    if (reader == nullptr)
        return;

    // Read before the reader is handed to the source, which owns and deletes it from then on. The
    // transport uses this rate to resample the file to the playing rate.
    const auto fileRate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    // The transport moves to the new source before the assignment below frees the old one; the
    // other way round it could read a deleted source.
    previewTransport.setSource (source.get(), 0, nullptr, fileRate);
    previewSource = std::move (source);
    previewTransport.setPosition (0.0);
    previewTransport.start();
    // Stored last, when the transport is ready to play. A new number for each start protects it
    // from the audio thread's clean-up: if that loaded 4 and this stores 5, its exchange of 4 for
    // 0 fails and 5 stays.
    engagedPreview.store (++previewStarts, std::memory_order_release);
}

void ThudcraftAudioProcessor::stopPreview()
{
    // engagedPreview stays set, so that mixPreview still renders the fade-out and then clears it
    // itself.
    previewTransport.stop();
}

bool ThudcraftAudioProcessor::isPreviewPlaying() const
{
    return previewTransport.isPlaying();
}

void ThudcraftAudioProcessor::beginOfflineRender (bool keepLoopOnHold)
{
    // Suspended first, because the steps below change the loop and voices that the audio callback
    // uses.
    suspendProcessing (true);
    // Kept for endOfflineRender to restore. The two calls must pair up: a second begin would save
    // the render's own setting over the user's.
    loopOnHoldBeforeRender = loop.loopOnHold;
    loop.loopOnHold = keepLoopOnHold && loopOnHoldBeforeRender;
    loop.stopHold();
    renderingOffline = true;

    for (auto& layer : layers)
        layer->resetVoices();
}

void ThudcraftAudioProcessor::endOfflineRender()
{
    // The render's voices are reset before processing resumes, so that no tail of it sounds live.
    for (auto& layer : layers)
        layer->resetVoices();

    renderingOffline = false;
    loop.loopOnHold = loopOnHoldBeforeRender;
    loop.stopHold();
    suspendProcessing (false);
}

void ThudcraftAudioProcessor::setRenderingAhead (bool shouldRenderAhead)
{
    // When switching off, the flag drops before the thread stops; the layers in a block already
    // begun keep the playAhead set at its start.
    renderingAhead = shouldRenderAhead;

    if (shouldRenderAhead)
        aheadRenderer.start();
    else
        aheadRenderer.stop();
}

// Also what the stretch is told when it asks whether its source is at rest.
bool ThudcraftAudioProcessor::isSilent() const noexcept
{
    return std::none_of (layers.begin(), layers.end(), [] (const auto& layer) { return layer->isSounding(); });
}

// kick() passes a const processor and setKick() const settings, so one list serves both
// directions. A play setting left out here would be lost in state, clones and kick changes alike.
template <typename Processor, typename Settings, typename Visit>
void ThudcraftAudioProcessor::forEachPlayPart (Processor& processor, Settings& settings, Visit&& visit)
{
    visit (settings.duckEnabled, processor.duck.duckEnabled);
    visit (settings.duckDepth, processor.duck.duckDepth);
    visit (settings.duckAttackMs, processor.duck.duckAttackMs);
    visit (settings.duckReleaseMs, processor.duck.duckReleaseMs);
    visit (settings.loopOnHold, processor.loop.loopOnHold);
    visit (settings.loopBpm, processor.loop.loopBpm);
    visit (settings.interruptFadeMs, processor.interruptFadeMs);
    visit (settings.sidechainEnabled, processor.sidechain.sidechainEnabled);
    visit (settings.sidechainChannel, processor.sidechain.sidechainChannel);
    visit (settings.sidechainNote, processor.sidechain.sidechainNote);
}

Kick ThudcraftAudioProcessor::kick() const
{
    Kick value;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = *layers[i];
        auto& to = value.layers[i];
        to.sample = layer.sharedSample();
        to.missingSample = layer.missingSample;
        to.settings = KickLayerSettings::from (layer.params);
        to.chain = layer.chain.getStaging();
    }

    value.master = KickMasterSettings::from (master);
    value.masterChain = masterChain.getStaging();

    forEachPlayPart (*this, value.play, [] (auto& setting, const auto& part) { setting = part; });
    return value;
}

void ThudcraftAudioProcessor::setKick (const Kick& newKick)
{
    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto& layer = *layers[i];
        // A null sample becomes an empty LayerSample below, so the layer is not handed a null
        // pointer.
        const auto& from = newKick.layers[i];

        // The same sample is not handed over again: the voices keep playing it undisturbed.
        if (!KickLayer::sameSample (from.sample, layer.sharedSample()))
            layer.shareSample (from.sample != nullptr ? from.sample : std::make_shared<LayerSample>());

        layer.missingSample = from.missingSample;
        from.settings.applyTo (layer.params);
        layer.chain.load (from.chain);
    }

    newKick.master.applyTo (master);
    masterChain.load (newKick.masterChain);

    forEachPlayPart (*this, newKick.play, [] (const auto& setting, auto& part) { part = setting; });

    // The engines the new kick's layers play are made now, before its notes come.
    for (auto& layer : layers)
        layer->provideEngines();

    // Woken last, when every part of the new kick is in place to be rendered ahead.
    aheadRenderer.wake();
}

std::unique_ptr<ThudcraftAudioProcessor> ThudcraftAudioProcessor::cloneKick() const
{
    auto clone = std::make_unique<ThudcraftAudioProcessor>();
    // Set before the caller prepares the clone, since prepareToPlay reads it; the kick is in place
    // by then too, so the chains know which effects they hold.
    clone->offlineOnly = true;
    clone->setKick (kick());
    return clone;
}
