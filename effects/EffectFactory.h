#pragma once

#include <memory>

#include "IEffect.h"

/** A new effect of a type 1..8 with its default parameters; nothing for any other value. */
[[nodiscard]] std::unique_ptr<IEffect> createEffect (int type);
