#include "SampleStepping.h"

#include "../engine/ThudcraftAudioProcessor.h"
#include "../files/SampleFiles.h"

namespace
{
/** The index after stepping from index by direction through count items, wrapping around. */
int wrappedIndex (int index, int direction, int count)
{
    return (count + (index + direction) % count) % count;
}

/** The neighbour of the current path in the sorted files, or the empty path for no step. */
juce::File neighbour (const juce::Array<juce::File>& files, const juce::String& current, int direction)
{
    const auto count = files.size();
    auto index = -1;

    for (int i = 0; i < count && index < 0; ++i)
        if (files.getReference (i).getFullPathName() == current)
            index = i;

    const auto next = index >= 0 ? wrappedIndex (index, direction, count) : (direction < 0 ? count - 1 : 0);
    return files[next];
}
} // namespace

bool stepSample (ThudcraftAudioProcessor& processor, int layerIndex, int direction)
{
    if (layerIndex < 0 || layerIndex >= Layer::numLayers || direction == 0)
        return false;

    auto& layer = processor.layer (layerIndex);
    const auto current = layer.getFile();

    if (current.isEmpty() || !juce::File::isAbsolutePath (current))
        return false;

    const auto files = SampleFiles::findSortedSampleFiles (juce::File (current).getParentDirectory());

    if (files.isEmpty())
        return false;

    const auto next = neighbour (files, current, direction < 0 ? -1 : 1);

    if (next.getFullPathName() == current)
        return false;

    return layer.loadSample (next, processor.getFormatManager());
}
