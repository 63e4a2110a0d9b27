#include "DistortionFx.h"
