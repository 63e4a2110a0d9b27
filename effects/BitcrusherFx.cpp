#include "BitcrusherFx.h"
