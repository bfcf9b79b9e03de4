#include "util/CodePage.h"
