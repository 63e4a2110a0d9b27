#include "FilterFx.h"
