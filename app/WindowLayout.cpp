/*
 * Works out the size and place of a window from plain sizes and rectangles, and tests whether a
 * given position leaves enough of the title bar on one screen.
 */
#include "app/WindowLayout.h"

#include <algorithm>

namespace app {

QSize OpeningSize(QSize defaultSize, QSize minimumSize, const std::optional<workspace::WindowSize>& stored,
                  const QRect& available)
{
    QSize size = stored ? QSize(stored->width, stored->height) : defaultSize;
    if (available.isValid())
        size = size.boundedTo(available.size() - kFrameAllowance);
    // The minimum comes last, so it wins over a screen that is too small for it.
    return size.expandedTo(minimumSize);
}

QPoint OpeningPosition(QSize size, const QRect& available)
{
    const QSize frame = size + kFrameAllowance;
    return QPoint(available.x() + std::max(0, (available.width() - frame.width()) / 2),
                  available.y() + std::max(0, (available.height() - frame.height()) / 2));
}

bool PositionOnScreens(QPoint position, QSize size, const std::vector<QRect>& areas)
{
    // The title bar: the top of the frame, as high as the frame's allowance above the window.
    const QRect titleBar(position, QSize(size.width() + kFrameAllowance.width(), kFrameAllowance.height() / 2));
    constexpr int kLeastVisible = 64;
    for (const QRect& area : areas) {
        const QRect shown = area.intersected(titleBar);
        // The strip is 20 pixels high (half of 40) and must lie in full height on a single area.
        if (shown.width() >= kLeastVisible && shown.height() == titleBar.height())
            return true;
    }
    return false;
}

}  // namespace app
