#include "ops/HexOps.h"
