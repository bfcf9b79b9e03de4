#include "workspace/MainWindow.h"
