#pragma once
// A layout that places its items left to right in their order and starts a new row when the
// next one does not fit, so that a page of buttons takes as many rows as the width needs. An
// item wider than the whole width gets the width (and, if it has one, its height for it).

#include <QLayout>
#include <QList>

namespace app {

class FlowLayout : public QLayout {
public:
    // spacing: the room between items, across and down.
    FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    // How many items the size hint puts in a row (all of them unless set): the width the
    // layout asks for when there is room.
    void SetHintedRowLength(int items) { m_hintedRowLength = items; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures, when place is false); the height used.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_hintedRowLength = 0;
};

}  // namespace app
