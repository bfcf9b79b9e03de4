#include "workspace/SavedText.h"
