#pragma once
// The size and place the main window opens at.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

#include "workspace/MainWindowCore.h"

namespace app {

// Room that the window manager's frame (title bar and borders) takes around the window.
inline constexpr QSize kFrameAllowance{16, 40};

// The size the window opens at: the stored size if there is one, else the default size; no
// larger than the screen's available area less the frame, no smaller than the minimum.
QSize OpeningSize(QSize defaultSize, QSize minimumSize, const std::optional<workspace::WindowSize>& stored,
                  const QRect& available);
// Where a window of that size opens, its frame included: centred in the available area, its
// title bar never above the area's top.
QPoint OpeningPosition(QSize size, const QRect& available);
// Whether a window of that size whose frame stands at position has its title bar on one of the
// screens' available areas, enough of it to be taken and moved.
bool PositionOnScreens(QPoint position, QSize size, const std::vector<QRect>& areas);

}  // namespace app
