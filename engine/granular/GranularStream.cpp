#include "GranularStream.h"
