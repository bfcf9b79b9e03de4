#include "ops/Regex.h"
