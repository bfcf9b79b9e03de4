#include "util/Md5.h"
