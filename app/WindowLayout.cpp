#include "app/WindowLayout.h"

#include <algorithm>

namespace app {

void AnchoredLayout::Add(QWidget* widget, Anchor anchor)
{
    m_items.push_back(Item{widget, widget->geometry(), anchor});
}

void AnchoredLayout::Apply(QSize size) const
{
    const int extraWidth = size.width() - m_designSize.width();
    const int extraHeight = size.height() - m_designSize.height();
    for (const Item& item : m_items) {
        if (!item.widget)
            continue;
        QRect rect = item.designRect;
        switch (item.anchor) {
        case Anchor::TopLeft: break;
        case Anchor::TopRight: rect.translate(extraWidth, 0); break;
        case Anchor::Stretch:
            // Never narrower or lower than nothing, whatever the window's size.
            rect.setWidth(std::max(0, rect.width() + extraWidth));
            rect.setHeight(std::max(0, rect.height() + extraHeight));
            break;
        }
        item.widget->setGeometry(rect);
    }
}

QSize OpeningSize(QSize defaultSize, QSize minimumSize, const std::optional<workspace::WindowSize>& stored,
                  const QRect& available)
{
    QSize size = stored ? QSize(stored->width, stored->height) : defaultSize;
    if (available.isValid())
        size = size.boundedTo(available.size() - kFrameAllowance);
    return size.expandedTo(minimumSize);
}

QPoint OpeningPosition(QSize size, const QRect& available)
{
    const QSize frame = size + kFrameAllowance;
    return QPoint(available.x() + std::max(0, (available.width() - frame.width()) / 2),
                  available.y() + std::max(0, (available.height() - frame.height()) / 2));
}

}  // namespace app
