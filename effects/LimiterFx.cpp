#include "LimiterFx.h"
