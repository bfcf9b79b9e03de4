#include "cli/Dispatcher.h"
