#include "ReverbFx.h"
