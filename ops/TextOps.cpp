#include "ops/TextOps.h"
