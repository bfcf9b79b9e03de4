/*
 * Lays out a tab bar above a framed pane and sizes the whole to fit its pages. The pages are found
 * as direct children of the page area each time they are needed, so no list of them has to be kept
 * in step. Arrange places the children, heightForWidth does the same sums in reverse to ask for
 * room, and paintEvent draws the frame around the same PaneRect. A change to one of these needs
 * the others to match.
 */
#include "app/TabControl.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>

namespace app {

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)), m_pageArea(new QWidget(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    // A stop of the Tab key: the arrow keys then change the page.
    m_bar->setFocusPolicy(Qt::StrongFocus);
    m_bar->setObjectName(QStringLiteral("tabBar"));
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Arrange();
}

// The style lets the bar reach a little over the pane, so that the selected tab can join the
// frame. With a bar 30 high and an overlap of 2, the pane starts at 28.
int TabControl::PaneTop() const
{
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, m_bar);
    return m_bar->sizeHint().height() - overlap;
}

int TabControl::FrameWidth() const
{
    return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

QRect TabControl::PaneRect() const
{
    return rect().adjusted(0, PaneTop(), 0, 0);
}

void TabControl::Arrange()
{
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    const int frame = FrameWidth();
    m_pageArea->setGeometry(PaneRect().adjusted(frame, frame, -frame, -frame));
    // Widgets nested inside a page are left to that page's own layout.
    for (QWidget* page : m_pageArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        page->setGeometry(m_pageArea->rect());
    // The bar goes above the page area in the stacking order, so it stays visible where the two
    // overlap.
    m_bar->raise();
}

int TabControl::PageHeight(int width) const
{
    // The tallest page, shown or not, so that the workspace below stays where it is when the
    // page changes.
    int height = 0;
    for (const QWidget* page : m_pageArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        height = std::max(height, page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height());
    return height;
}

// The frame takes its width from both sides, so pages are measured at the width they will really
// get. With a pane top of 28, a frame of 2 and a width of 400, a page needing 100 at width 396
// gives 28 + 4 + 100 = 132.
int TabControl::heightForWidth(int width) const
{
    const int frame = FrameWidth();
    return PaneTop() + 2 * frame + PageHeight(width - 2 * frame);
}

QSize TabControl::sizeHint() const
{
    // As wide as the widest page would like, at least as wide as the tabs.
    int width = m_bar->sizeHint().width();
    for (const QWidget* page : m_pageArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        width = std::max(width, page->sizeHint().width() + 2 * FrameWidth());
    return QSize(width, heightForWidth(width));
}

QSize TabControl::minimumSizeHint() const
{
    // Same sums as sizeHint but from the minimum widths; the height is then the one needed at that
    // narrower width, which may be greater.
    int width = m_bar->minimumSizeHint().width();
    for (const QWidget* page : m_pageArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        width = std::max(width, page->minimumSizeHint().width() + 2 * FrameWidth());
    return QSize(width, heightForWidth(width));
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TabControl::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = PaneRect();
    option.shape = QTabBar::RoundedNorth;
    option.lineWidth = FrameWidth();
    option.tabBarSize = m_bar->sizeHint();
    option.tabBarRect = QRect(QPoint(0, 0), m_bar->sizeHint());
    // The style is told where the selected tab lies, so it can open the frame's top edge beneath
    // it.
    option.selectedTabRect = m_bar->tabRect(m_bar->currentIndex());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

}  // namespace app
