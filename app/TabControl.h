#pragma once
// The tab strip with its page area: a tab bar over a framed pane. Which page the pane shows is
// the window's business (ShowPage), not the tab bar's, so the two are kept apart.

#include <QWidget>

class QTabBar;

namespace app {

class TabControl : public QWidget {
public:
    explicit TabControl(QWidget* parent);

    QTabBar* TabBar() const { return m_bar; }
    // The parent of the pages; its whole rectangle is the page area.
    QWidget* PageArea() const { return m_pageArea; }
    // Places the bar and the page area; again after tabs were added.
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect PaneRect() const;

    QTabBar* m_bar;
    QWidget* m_pageArea;
};

}  // namespace app
