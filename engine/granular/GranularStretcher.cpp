#include "GranularStretcher.h"
