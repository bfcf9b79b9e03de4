#pragma once
// The tab strip with its page area: a tab bar over a framed pane. Which page the pane shows is
// the window's business (ShowPage), not the tab bar's, so the two are kept apart. The pages fill
// the pane, and the pane is as high as the tallest page needs at the strip's width (pages flow
// their buttons into more rows when narrow), whichever page is shown.

#include <QWidget>

class QTabBar;

namespace app {

class TabControl : public QWidget {
public:
    explicit TabControl(QWidget* parent);

    QTabBar* TabBar() const { return m_bar; }
    // The parent of the pages; its whole rectangle is the page area.
    QWidget* PageArea() const { return m_pageArea; }
    // Places the bar, the page area and the pages; again after tabs were added.
    void Arrange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect PaneRect() const;
    int PaneTop() const;
    int FrameWidth() const;
    // The height that the tallest page needs at the given width.
    int PageHeight(int width) const;

    QTabBar* m_bar;
    QWidget* m_pageArea;
};

}  // namespace app
