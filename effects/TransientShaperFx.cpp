#include "TransientShaperFx.h"
