#include "util/LocaleText.h"
