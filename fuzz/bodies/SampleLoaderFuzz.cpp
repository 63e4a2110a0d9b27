/*
 * Loads the input as a sample into one layer and plays the result. The first byte chooses the file
 * extension and the rest is the file's content. After a successful load the audio and the layer's
 * times must be finite; after a refused one the layer must still hold its kick. Either way a note
 * is rendered, and the next input's reset() brings back a replaced kick.
 */
#include "SampleLoaderFuzz.h"

#include <cmath>

#include "FuzzAudio.h"
#include "FuzzKick.h"

namespace SampleLoaderFuzz
{
namespace
{
constexpr double extraRenderSeconds = 0.05;
constexpr double maxRenderSeconds = 0.3;

juce::String checkLoadedSample (const Layer& layer)
{
    const auto& sample = layer.getSample();

    // Written as a negated comparison so that NaN, which is not greater than 0, fails here too.
    if (!(sample.fileRate > 0.0) || !std::isfinite (sample.fileRate))
        return "a loaded sample has the rate " + juce::String (sample.fileRate);

    if (sample.isEmpty())
        return "a loaded sample holds no audio";

    if (auto problem = FuzzAudio::findNonFinite (sample.audio, "the loaded sample"); problem.isNotEmpty())
        return problem;

    for (const float value :
         { layer.params.sampleStartMs.get(), layer.params.sampleEndMs.get(), layer.params.sustainMarkerMs.get(),
           layer.params.envelope.attackMs.get(), layer.params.envelope.decayMs.get(), layer.params.envelope.releaseMs.get() })
        if (!std::isfinite (value))
            return "loading left a marker or envelope time at " + juce::String (value);

    return {};
}
} // namespace

juce::String extensionFor (std::uint8_t selector)
{
    // The modulo gives every byte value an extension, so no input is wasted on a bad selector.
    return extensions[selector % extensions.size()];
}

std::uint8_t selectorFor (const juce::String& extension)
{
    for (size_t i = 0; i < extensions.size(); ++i)
        if (extension == extensions[i])
            return (std::uint8_t) i;

    // An unknown extension falls back to the first one in the list.
    return 0;
}

juce::String run (FuzzKick& kick, const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};

    if (!kick.reset())
        return "the kick cannot be restored";

    auto& processor = kick.getProcessor();
    auto& layer = processor.layer (layerIndex);
    // Taken before the load, to compare with after a refused one.
    const auto kickLength = layer.getSample().length();
    const auto file = kick.getScratch().file ("sample" + extensionFor (data[0]));

    if (!FuzzScratch::writeBytes (file, data + 1, size - 1))
        return "cannot write the input file";

    if (layer.loadSample (file, processor.getFormatManager()))
    {
        if (auto problem = checkLoadedSample (layer); problem.isNotEmpty())
            return problem;
    }
    else if (layer.getFile() != kick.getKickFile (layerIndex).getFullPathName() || layer.getSample().length() != kickLength)
    {
        return "a failed load replaced the layer's sample";
    }

    file.deleteFile();
    // The length follows the sample up to a cap that bounds the cost: the 20 ms kick renders for
    // 0.07 s, a ten-second sample for only 0.3 s.
    const auto seconds = std::min (maxRenderSeconds, layer.getSample().lengthMs() / 1000.0 + extraRenderSeconds);
    return FuzzAudio::renderNote (processor, (int) (seconds * FuzzAudio::hostRate));
}
} // namespace SampleLoaderFuzz
