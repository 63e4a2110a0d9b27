#include "ThudcraftAudioProcessor.h"

#include "../files/LibraryFolder.h"
#include "../files/SettingsFiles.h"
#include "KickParamInfo.h"

namespace
{
constexpr int firstBassLayer = 3;
} // namespace

juce::AudioProcessor::BusesProperties ThudcraftAudioProcessor::busLayout()
{
    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ThudcraftAudioProcessor::ThudcraftAudioProcessor (EditorFactory editorFactory) :
    juce::AudioProcessor (busLayout()), makeEditor (std::move (editorFactory))
{
    for (int i = 0; i < Layer::numLayers; ++i)
        layers[(size_t) i] = std::make_unique<Layer> (i);

    formatManager.registerBasicFormats();
    libraryPath = SettingsFiles::readLibraryPath();
}

ThudcraftAudioProcessor::~ThudcraftAudioProcessor()
{
    previewTransport.setSource (nullptr);
}

juce::AudioProcessorEditor* ThudcraftAudioProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

bool ThudcraftAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void ThudcraftAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;

    for (auto& layer : layers)
        layer->prepare (sampleRate, std::max (1, maximumExpectedSamplesPerBlock));

    masterChain.prepare (sampleRate, std::max (1, maximumExpectedSamplesPerBlock));
    masterSection.prepareStretch (sampleRate, maximumExpectedSamplesPerBlock);

    previewTransport.prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
    previewBuffer.setSize (2, maximumExpectedSamplesPerBlock);
}

void ThudcraftAudioProcessor::releaseResources()
{
    previewTransport.releaseResources();
}

bool ThudcraftAudioProcessor::anyLayerSoloed() const noexcept
{
    return std::any_of (layers.begin(), layers.end(), [] (const auto& layer) { return layer->params.solo.get(); });
}

void ThudcraftAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    buffer.clear();
    screenNotes.drainInto (midi);

    for (auto& layer : layers)
        layer->beginBlock();

    loop.loopPass (midi, numSamples, getSampleRate(), getPlayHead());
    masterSection.handleControllers (midi);
    distributeToLayers();
    const auto noteOns = masterSection.noteOnScan (midi);
    handleNotes (midi);
    applyBassDuck (numSamples);
    renderLayers (buffer, numSamples);
    masterSection.processMaster (buffer, numSamples);
    mixPreview (buffer, numSamples);
    masterSection.applyOutputGain (buffer);
    masterSection.updateMeter (buffer);

    midi.clear();
    sidechain.sidechainPass (midi, numSamples, noteOns.seen, noteOns.lastPosition);
}

void ThudcraftAudioProcessor::distributeToLayers() noexcept
{
    const auto pitchOffset = masterSection.pitchOffset();
    const auto pogo = getKickParamInfo (MasterParamId::pogoAmount).clamp (master.pogoAmount.get());
    const auto fadeMs = juce::jlimit (0.0f, maxInterruptFadeMs, interruptFadeMs.get());

    for (auto& layer : layers)
    {
        layer->masterPitch = pitchOffset;
        layer->pogo = pogo;
        layer->fadeMs = fadeMs;
    }
}

void ThudcraftAudioProcessor::handleNotes (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOn())
        {
            const auto anySolo = anyLayerSoloed();

            for (auto& layer : layers)
                layer->trigger (message.getNoteNumber(), anySolo);

            duck.start();
        }
        else if (message.isNoteOff())
        {
            for (auto& layer : layers)
                layer->release();
        }
    }
}

void ThudcraftAudioProcessor::applyBassDuck (int numSamples) noexcept
{
    if (!duck.duckActive)
        return;

    const auto gain = duck.advance (numSamples, currentSampleRate);

    for (int i = firstBassLayer; i < Layer::numLayers; ++i)
        layers[(size_t) i]->duckGain = gain;
}

void ThudcraftAudioProcessor::renderLayers (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (auto& layer : layers)
        layer->render (buffer, numSamples);
}

void ThudcraftAudioProcessor::mixPreview (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();

    // Without a preview the transport's lock is never touched.
    auto engaged = engagedPreview.load (std::memory_order_acquire);

    if (engaged == 0 || numChannels < 1 || numSamples < 1)
        return;

    previewBuffer.setSize (numChannels, numSamples, false, false, true);
    previewBuffer.clear();
    previewTransport.getNextAudioBlock (juce::AudioSourceChannelInfo (previewBuffer));

    for (int c = 0; c < numChannels; ++c)
        buffer.addFrom (c, 0, previewBuffer, c, 0, numSamples, previewGain);

    // Finished (its fade-out block included): disengage, unless a newer preview started meanwhile.
    if (!previewTransport.isPlaying())
        engagedPreview.compare_exchange_strong (engaged, 0, std::memory_order_acq_rel);
}

void ThudcraftAudioProcessor::startPreview (const juce::File& file)
{
    auto* reader = formatManager.createReaderFor (file);

    if (reader == nullptr)
        return;

    const auto fileRate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    previewTransport.setSource (source.get(), 0, nullptr, fileRate);
    previewSource = std::move (source);
    previewTransport.setPosition (0.0);
    previewTransport.start();
    engagedPreview.store (++previewStarts, std::memory_order_release);
}

void ThudcraftAudioProcessor::stopPreview()
{
    previewTransport.stop();
}

bool ThudcraftAudioProcessor::isPreviewPlaying() const
{
    return previewTransport.isPlaying();
}

void ThudcraftAudioProcessor::beginOfflineRender()
{
    suspendProcessing (true);
    loopOnHoldBeforeRender = loop.loopOnHold;
    loop.loopOnHold = false;
    loop.stopHold();

    for (auto& layer : layers)
        layer->resetVoices();
}

void ThudcraftAudioProcessor::endOfflineRender()
{
    for (auto& layer : layers)
        layer->resetVoices();

    loop.loopOnHold = loopOnHoldBeforeRender;
    loop.stopHold();
    suspendProcessing (false);
}

bool ThudcraftAudioProcessor::isSilent() const noexcept
{
    return std::none_of (layers.begin(), layers.end(), [] (const auto& layer) { return layer->isSounding(); });
}

juce::File ThudcraftAudioProcessor::linkedLibrary() const
{
    return LibraryFolder::linkedLibrary (libraryPath);
}
