#include "workspace/Protocol.h"
