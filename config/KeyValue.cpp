#include "config/KeyValue.h"
