#pragma once

#include "TestAudio.h"

namespace test
{
/** Sets up a kick that uses every part a render depends on: four short generated samples on four
    layers, each on its own pitch engine and off its default pitch, markers, envelope, delay, gain,
    pan and phase; an effect on each layer and two
    on the master; the master knobs, the master stretch, the bass duck, the interrupt fade. */
void setUpWholeKick (Rig& rig);
} // namespace test
