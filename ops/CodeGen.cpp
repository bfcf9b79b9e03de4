#include "ops/CodeGen.h"
