#pragma once

#include "engine/Kick.h"

/** Kick values for the tests of the value itself, its round trips and the undo history. */
namespace test
{
/** Moves every stored setting of a kick off its default, to values every reader keeps as they
    are (within their ranges): every layer parameter, marker and chain slot, the master knobs and
    chain, Loop on Hold and its tempo, the interrupt fade and the sidechain trigger. The bass duck
    is left alone, as the host state does not hold it. Samples are not touched. */
void changeEveryStoredSetting (Kick& kick);
} // namespace test
