#include "DelayFx.h"
