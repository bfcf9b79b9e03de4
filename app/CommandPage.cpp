#include "app/CommandPage.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/FlowLayout.h"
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

QPushButton* CommandPage::AddButton(const char16_t* caption, const char* name, int width, int height)
{
    auto* button = new QPushButton(ToQString(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(m_units.Size(width, height));
    return button;
}

FlowLayout* CommandPage::AddButtons(std::span<const PageButton> buttons, QWidget* box)
{
    box = box ? box : this;
    auto* flow = new FlowLayout(box, m_units.X(5));
    if (box == this)
        flow->setContentsMargins(m_units.X(7), m_units.Y(7), m_units.X(7), m_units.Y(5));
    std::vector<const PageButton*> ordered;
    for (const PageButton& entry : buttons)
        ordered.push_back(&entry);
    std::ranges::stable_sort(ordered, [](const PageButton* a, const PageButton* b) {
        return std::pair(a->y, a->x) < std::pair(b->y, b->x);
    });
    for (const PageButton* entry : ordered) {
        QPushButton* button = AddButton(entry->caption, entry->name, entry->width, entry->height);
        flow->addWidget(button);
        // The progress strip names the button whose work runs; the status line says how it ended;
        // a recording takes the operation with how it ended.
        connect(button, &QPushButton::clicked, this,
                [this, run = entry->run, caption = entry->caption, name = entry->name] {
                    workspace::CommandResult result{workspace::Outcome::Stopped, {}};  // unless the work runs
                    m_window.RunLongWork(
                        [this, run, caption, &result] {
                            result = run(m_window);
                            m_window.ShowOutcome(workspace::OutcomeText(caption, result));
                        },
                        caption);
                    m_window.OperationRan(name, {}, result);
                });
    }
    return flow;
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
