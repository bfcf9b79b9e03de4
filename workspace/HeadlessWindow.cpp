#include "workspace/HeadlessWindow.h"
