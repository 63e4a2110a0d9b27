#pragma once

class ThudcraftAudioProcessor;

/** Steps a layer to the previous (direction -1) or next (+1) sample in the folder its current
    sample came from, in natural order, wrapping at both ends. A current sample that is no longer
    in its folder steps to the folder's first file (next) or last file (previous).

    Works in any folder, inside the library or not, and changes nothing but the layer's sample.
    Returns true when another sample was loaded; false when the layer index is outside 0..4, the
    direction is 0, the layer has no sample, its folder holds no other sample or the load failed
    (the layer is then unchanged). Message thread only. */
bool stepSample (ThudcraftAudioProcessor& processor, int layer, int direction);
