#include "util/Utf.h"
