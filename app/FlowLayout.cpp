/*
 * Keeps an owned, ordered list of items and derives the geometry from one pass over it, Arrange,
 * which either measures or places. heightForWidth measures from a zero origin and setGeometry
 * places, so the height reported and the rows placed agree for the same width. sizeHint settles a
 * width first, then asks heightForWidth for the height.
 */
#include "app/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace app {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: then every item has a row of its own.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The widest row of the hinted length (every item in one row unless set), and the height
    // that width needs.
    int width = 0;
    int row = 0;
    int inRow = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // With a row length of 3, seven non-empty items make rows of 3, 3 and 1.
        if (m_hintedRowLength > 0 && inRow == m_hintedRowLength) {
            row = 0;
            inRow = 0;
        }
        row += (inRow > 0 ? m_spacing : 0) + item->sizeHint().width();
        ++inRow;
        width = std::max(width, row);
    }
    const QMargins margins = contentsMargins();
    // Margins go in before the height is asked for, because Arrange takes them off again.
    width += margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // A hint of 120 in an area of 100 gives 100, but an item minimum of 110 wins and sticks
        // out.
        const int width = std::min(item->sizeHint().width(), std::max(area.width(), item->minimumSize().width()));
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // The first item of a row never wraps, or a too wide one would leave an empty row above
        // it.
        if (x > area.x() && x + width > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(x, y, width, height));
        x += width + m_spacing;
        rowHeight = std::max(rowHeight, height);
    }
    const QMargins margins = contentsMargins();
    // y started below the top margin, so only the bottom one is still to be added.
    return y + rowHeight - rect.y() + margins.bottom();
}

}  // namespace app
