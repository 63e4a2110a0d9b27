#include "SpectralStretch.h"
