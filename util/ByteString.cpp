#include "util/ByteString.h"
