#include "workspace/Commands.h"
