#include "app/TabControl.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace app {

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)), m_pageArea(new QWidget(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setFocusPolicy(Qt::ClickFocus);  // the strip is not a tab stop
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    Arrange();
}

QRect TabControl::PaneRect() const
{
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, m_bar);
    const int top = m_bar->sizeHint().height() - overlap;
    return rect().adjusted(0, top, 0, 0);
}

void TabControl::Arrange()
{
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    m_pageArea->setGeometry(PaneRect().adjusted(frame, frame, -frame, -frame));
    m_bar->raise();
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
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option.tabBarSize = m_bar->sizeHint();
    option.tabBarRect = QRect(QPoint(0, 0), m_bar->sizeHint());
    option.selectedTabRect = m_bar->tabRect(m_bar->currentIndex());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

}  // namespace app
