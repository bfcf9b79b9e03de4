#pragma once
// The main window's resizing: its controls keep the places that the dialog units give them at
// the window's default size, and each follows the window's edges by one rule when the window
// grows or shrinks. Also the size the window opens at.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>
#include <vector>

#include "workspace/MainWindowCore.h"

namespace app {

class AnchoredLayout {
public:
    enum class Anchor {
        TopLeft,   // keeps its place and size
        TopRight,  // keeps its size and its distance from the right edge
        Stretch,   // keeps its distances from all four edges: takes every extra pixel
    };

    // designSize: the window's size at which the controls' current places were given.
    explicit AnchoredLayout(QSize designSize) : m_designSize(designSize) {}

    // Records the widget's place now, at the design size.
    void Add(QWidget* widget, Anchor anchor);
    // Places every recorded widget for a window of the given size.
    void Apply(QSize size) const;

private:
    struct Item {
        QPointer<QWidget> widget;
        QRect designRect;
        Anchor anchor;
    };

    QSize m_designSize;
    std::vector<Item> m_items;
};

// Room that the window manager's frame (title bar and borders) takes around the window.
inline constexpr QSize kFrameAllowance{16, 40};

// The size the window opens at: the stored size if there is one, else the default size; no
// larger than the screen's available area less the frame, no smaller than the minimum.
QSize OpeningSize(QSize defaultSize, QSize minimumSize, const std::optional<workspace::WindowSize>& stored,
                  const QRect& available);
// Where a window of that size opens, its frame included: centred in the available area, its
// title bar never above the area's top.
QPoint OpeningPosition(QSize size, const QRect& available);

}  // namespace app
