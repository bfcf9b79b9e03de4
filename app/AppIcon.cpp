/*
 * Builds the icon anew on each call from the embedded PNG.
 */
#include "app/AppIcon.h"

namespace app {

QIcon AppIcon()
{
    return QIcon(QStringLiteral(":/orvitools/orvitools.png"));
}

}  // namespace app
