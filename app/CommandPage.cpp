#include "app/CommandPage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "app/FlowLayout.h"
#include "app/TextBinding.h"
#include "workspace/Protocol.h"

namespace app {
namespace {

QFont PageFont(const QWidget* parent)
{
    QFont font = parent ? parent->font() : QFont();
    if (font.pointSizeF() > 1.0)
        font.setPointSizeF(font.pointSizeF() - 1.0);
    return font;
}

QString Translated(const char* text)
{
    return QCoreApplication::translate(workspace::kTranslationContext, text);
}

// The least size of a button without a place: that of the General page's buttons.
constexpr int kLeastWidth = 44;
constexpr int kLeastHeight = 18;
// How many buttons a flowing page asks for in a row when there is room: as many as the General
// page has.
constexpr int kFlowingRowLength = 8;

}  // namespace

QString Caption(const workspace::OperationInfo& operation)
{
    return Translated(operation.caption);
}

QString Description(const workspace::OperationInfo& operation)
{
    return Translated(operation.description);
}

QString Caption(const workspace::PageInfo& page)
{
    return Translated(page.caption);
}

CommandPage::CommandPage(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent)
    : QWidget(parent), m_page(page), m_window(window), m_units(PageFont(parent))
{
    setObjectName(QString::fromLatin1(page.objectName));
    setFont(PageFont(parent));
}

std::vector<const workspace::OperationInfo*> CommandPage::Rows(std::string_view group) const
{
    std::vector<const workspace::OperationInfo*> rows;
    for (const workspace::OperationInfo& operation : workspace::Operations())
        if (operation.page == m_page.objectName && (group.empty() || operation.place.group == group))
            rows.push_back(&operation);
    return rows;
}

QPushButton* CommandPage::AddButton(const workspace::OperationInfo& operation)
{
    auto* button = new QPushButton(Caption(operation), this);
    button->setObjectName(QString::fromLatin1(operation.button));
    const workspace::ButtonPlace& place = operation.place;
    button->setMinimumSize(
        m_units.Size(place.width > 0 ? place.width : kLeastWidth, place.height > 0 ? place.height : kLeastHeight));
    // What it does, for assistive technologies and as its tooltip.
    button->setAccessibleDescription(Description(operation));
    button->setToolTip(Description(operation));
    return button;
}

FlowLayout* CommandPage::AddButtons(std::string_view group, QWidget* box)
{
    box = box ? box : this;
    auto* flow = new FlowLayout(box, m_units.X(5));
    if (box == this)
        flow->setContentsMargins(m_units.X(7), m_units.Y(7), m_units.X(7), m_units.Y(5));
    std::vector<const workspace::OperationInfo*> ordered = Rows(group);
    std::ranges::stable_sort(ordered, [](const workspace::OperationInfo* a, const workspace::OperationInfo* b) {
        return std::pair(a->place.y, a->place.x) < std::pair(b->place.y, b->place.x);
    });
    for (const workspace::OperationInfo* operation : ordered) {
        QPushButton* button = AddButton(*operation);
        flow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, operation] { Run(*operation, {}, {}); });
    }
    return flow;
}

void CommandPage::Run(const workspace::OperationInfo& operation, const std::vector<std::u16string>& arguments,
                      const std::vector<std::u16string>& recorded)
{
    // The progress strip names the button whose work runs; the status line says how it ended; a
    // recording takes the operation with how it ended.
    const std::u16string caption = ToU16String(Caption(operation));
    workspace::CommandResult result{workspace::Outcome::Stopped, {}};  // unless the work runs
    m_window.RunLongWork(
        [this, &operation, &arguments, &caption, &result] {
            result = operation.command(m_window, arguments);
            m_window.ShowOutcome(workspace::OutcomeText(caption, result));
        },
        caption);
    m_window.OperationRan(operation.button, recorded, result);
}

void CommandPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

FlowingPage::FlowingPage(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(page, window, parent)
{
    FlowLayout* flow = AddButtons();
    flow->SetHintedRowLength(kFlowingRowLength);
    // One width for all, the widest caption's, so that the buttons stand in columns.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    int width = 0;
    for (const QPushButton* button : buttons)
        width = std::max({width, button->sizeHint().width(), button->minimumWidth()});
    for (QPushButton* button : buttons)
        button->setMinimumWidth(width);
}

}  // namespace app
