#include "app/CommandPage.h"

#include <QKeyEvent>
#include <QPushButton>

#include "app/TextBinding.h"

namespace app {
namespace {

QFont PageFont(const QWidget* parent)
{
    QFont font = parent ? parent->font() : QFont();
    if (font.pointSizeF() > 1.0)
        font.setPointSizeF(font.pointSizeF() - 1.0);
    return font;
}

}  // namespace

CommandPage::CommandPage(workspace::IMainWindow& window, QWidget* parent)
    : QWidget(parent), m_window(window), m_units(PageFont(parent))
{
    setFont(PageFont(parent));
}

QPushButton* CommandPage::AddButton(const char16_t* caption, const char* name, int x, int y, int width, int height)
{
    auto* button = new QPushButton(ToQString(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(m_units.Rect(x, y, width, height));
    return button;
}

void CommandPage::AddButtons(std::span<const PageButton> buttons)
{
    for (const PageButton& entry : buttons) {
        QPushButton* button = AddButton(entry.caption, entry.name, entry.x, entry.y, entry.width, entry.height);
        connect(button, &QPushButton::clicked, this, [this, run = entry.run, caption = entry.caption] {
            m_window.RunLongWork(
                [this, run, caption] { m_window.ShowOutcome(workspace::OutcomeText(caption, run(m_window))); });
        });
    }
}

void CommandPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace app
