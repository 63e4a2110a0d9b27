#include "CompressorFx.h"
