#include "ops/FileOps.h"
