#pragma once
// The program's icon, from the resources.

#include <QIcon>

namespace app {

QIcon AppIcon();

}  // namespace app
