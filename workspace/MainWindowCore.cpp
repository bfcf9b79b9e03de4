#include "workspace/MainWindowCore.h"
