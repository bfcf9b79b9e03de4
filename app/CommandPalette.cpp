/*
 * Lets the user find a command by typing and run it from the keyboard. KeyboardCommands gathers
 * entries from the pages' buttons and the window's actions, gives them to a CommandPalette and
 * sets up the shortcuts for opening it and for repeating the last operation. Entry n of m_entries
 * belongs to row n of the list; filtering hides rows but never moves or removes them, so this
 * pairing holds. A chosen command runs from the event loop after the palette has closed. Buttons
 * are run through click(), so they take the same path as a mouse click and are remembered for
 * repeating.
 */
#include "app/CommandPalette.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/TextBinding.h"
#include "util/Pinyin.h"
#include "util/Utf.h"
#include "workspace/OperationTable.h"

namespace app {
namespace {

// A plain enum, so that its values pass as Qt's int column numbers; kColumnCount must stay last.
enum Column { kLabelColumn, kPageColumn, kShortcutColumn, kColumnCount };

}  // namespace

// Joins the caption with those of the English name and the pinyin that are not empty. The initials
// can be searched for but are not shown.
QString PaletteEntry::Label() const
{
    QString label = caption;
    for (const QString& alias : {english, pinyin})
        if (!alias.isEmpty())
            label += QStringLiteral(" \u00B7 ") + alias;
    return label;
}

// Read from the button or action at each call, so a shortcut changed later is found. An entry with
// neither gives an empty text.
QString PaletteEntry::Shortcut() const
{
    if (button)
        return button->shortcut().toString(QKeySequence::NativeText);
    return action ? action->shortcut().toString(QKeySequence::NativeText) : QString();
}

namespace {

// Lets a caption that contains spaces also be found when it is typed without them.
QString WithoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

}  // namespace

// Each word of the filter must occur somewhere, in whatever order and field, ignoring case. With
// the name "save-as" and the pinyin "lingcunwei", the filter "ling save" matches. An empty filter
// has no words and so matches every entry.
bool PaletteEntry::Matches(const QString& filter) const
{
    // The line breaks keep a word from matching across the end of one field and the start of the
    // next.
    const QString searched =
        QStringList{caption, WithoutSpaces(caption), english, pinyin, initials, page}.join(QLatin1Char('\n'));
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (!searched.contains(word.trimmed(), Qt::CaseInsensitive))
            return false;
    return true;
}

// Stricter than Matches: the trimmed filter as a whole must start one of the names, and the page
// does not count. For "save-as", the filter "as" matches but does not begin it.
bool PaletteEntry::BeginsWith(const QString& filter) const
{
    const QString start = filter.trimmed();
    // An empty text would count as the start of every name.
    if (start.isEmpty())
        return false;
    for (const QString& name : {caption, WithoutSpaces(caption), english, pinyin, initials})
        if (name.startsWith(start, Qt::CaseInsensitive))
            return true;
    return false;
}

CommandPalette::CommandPalette(std::vector<PaletteEntry> entries, QWidget* window)
    : QFrame(window), m_entries(std::move(entries)), m_filter(new QLineEdit(this)), m_list(new QTreeWidget(this))
{
    // A child over the window rather than a pop-up window of its own, so that assistive
    // technologies find it in the window's tree; it closes as a pop-up does when the focus
    // leaves it.
    hide();
    // A plain child widget does not fill its background by itself, and this one lies over the
    // window's other content.
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("commandPalette"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAccessibleName(ToQString(u"命令面板"));

    m_filter->setObjectName(QStringLiteral("paletteFilter"));
    m_filter->setPlaceholderText(ToQString(u"输入按钮名称、英文或拼音"));
    m_filter->setAccessibleName(ToQString(u"筛选命令"));
    m_filter->setClearButtonEnabled(true);
    // The filter line's key presses pass through eventFilter first, which is how the list is
    // steered without having the focus.
    m_filter->installEventFilter(this);

    m_list->setObjectName(QStringLiteral("paletteList"));
    m_list->setAccessibleName(ToQString(u"命令"));
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setFocusPolicy(Qt::NoFocus);  // the keys stay in the filter line, which passes them on
    // The label column takes the width left over; the page and shortcut columns are as wide as
    // their content.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(kLabelColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(kPageColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(kShortcutColumn, QHeaderView::ResizeToContents);
    // Marks the end of the fixed entries, which include the actions as well as the buttons.
    // SetExtraEntries replaces only what follows.
    m_buttonEntries = m_entries.size();
    for (const PaletteEntry& entry : m_entries)
        AddItem(entry);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);

    connect(m_filter, &QLineEdit::textChanged, this, &CommandPalette::ApplyFilter);
    // When the whole application loses the focus, now is null and the palette stays open.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isVisible() && now && now != this && !isAncestorOf(now))
            hide();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RunCurrent(); });
}

// Appends the row at the end of the list, so calls must follow the order of m_entries.
void CommandPalette::AddItem(const PaletteEntry& entry)
{
    auto* item = new QTreeWidgetItem(m_list, {entry.Label(), entry.page, entry.Shortcut()});
    item->setForeground(kPageColumn, palette().brush(QPalette::Disabled, QPalette::Text));
}

// Replaces the entries after the fixed ones. With 40 fixed entries and 43 rows, rows 42, 41 and 40
// go, and the new ones start again at 40.
void CommandPalette::SetExtraEntries(std::vector<PaletteEntry> entries)
{
    // takeTopLevelItem hands the item over to the caller, hence the delete.
    while (static_cast<std::size_t>(m_list->topLevelItemCount()) > m_buttonEntries)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    m_entries.resize(m_buttonEntries);
    for (PaletteEntry& entry : entries) {
        // The row is made first, because the entry is emptied by the move below.
        AddItem(entry);
        m_entries.push_back(std::move(entry));
    }
}

void CommandPalette::Open()
{
    QWidget* window = parentWidget();
    const QFontMetrics metrics(font());
    const QSize wanted(metrics.averageCharWidth() * 72, metrics.height() * 24);
    const int top = metrics.height() * 2;
    // Keeps the palette inside a small window. In one of 400 by 300 with a font height of 16, top
    // is 32 and the size is at most 384 by 260, which leaves 8 pixels at the left, right and
    // bottom.
    const QSize size = wanted.boundedTo(window->size() - QSize(16, top + 8));
    resize(size);
    move((window->width() - size.width()) / 2, top);
    // Must be read before the filter line takes the focus below.
    m_returnFocus = window->focusWidget();

    // Shortcuts may have been given to buttons since the palette was made.
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        m_list->topLevelItem(static_cast<int>(row))->setText(kShortcutColumn, m_entries[row].Shortcut());
    // Clearing a line that is already empty emits no textChanged, so the filter is applied
    // explicitly. That also resets the current row and takes in newly added entries.
    m_filter->clear();
    ApplyFilter(QString());
    show();
    // Puts the palette above sibling widgets that were created after it.
    raise();
    m_filter->setFocus();
}

void CommandPalette::hideEvent(QHideEvent* event)
{
    // Closed with the focus inside: it goes back where it was before the palette opened.
    QWidget* focus = QApplication::focusWidget();
    // If the focus has already moved to another widget, as when focusChanged closes the palette,
    // it is left there.
    if ((focus == this || isAncestorOf(focus)) && m_returnFocus)
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    QFrame::hideEvent(event);
}

void CommandPalette::ApplyFilter(const QString& filter)
{
    // The current row, which Enter runs, is the first one that begins with the filter, else the
    // first one shown.
    QTreeWidgetItem* best = nullptr;
    bool bestBegins = false;
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(row));
        const bool shown = m_entries[row].Matches(filter);
        item->setHidden(!shown);
        // Once a row that begins with the filter is found, later rows are only shown or hidden. If
        // rows 0, 3 and 5 are shown and only 3 and 5 begin with it, best goes from 0 to 3 and
        // stays.
        if (shown && !bestBegins) {
            const bool begins = m_entries[row].BeginsWith(filter);
            if (!best || begins) {
                best = item;
                bestBegins = begins;
            }
        }
    }
    // With no match best is null, which clears the current row, so Enter then runs nothing.
    m_list->setCurrentItem(best);
    if (best)
        m_list->scrollToItem(best);
}

// Leaves out shown entries that have no button, such as the file actions.
std::vector<QAbstractButton*> CommandPalette::ShownButtons() const
{
    std::vector<QAbstractButton*> buttons;
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        if (!m_list->topLevelItem(static_cast<int>(row))->isHidden() && m_entries[row].button)
            buttons.push_back(m_entries[row].button);
    return buttons;
}

QStringList CommandPalette::ShownCaptions() const
{
    QStringList captions;
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        if (!m_list->topLevelItem(static_cast<int>(row))->isHidden())
            captions.push_back(m_entries[row].caption);
    return captions;
}

// The pointer leads into m_entries and must not be kept across SetExtraEntries, which changes that
// vector. Null when no visible row is current.
const PaletteEntry* CommandPalette::CurrentEntry() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(m_list->indexOfTopLevelItem(item))];
}

QAbstractButton* CommandPalette::CurrentButton() const
{
    const PaletteEntry* entry = CurrentEntry();
    return entry ? entry->button : nullptr;
}

// True means that a command has been scheduled, not that it has run or succeeded.
bool CommandPalette::RunCurrent()
{
    const PaletteEntry* current = CurrentEntry();
    // An entry with only a function of its own, neither button nor action, is handled apart.
    if (current && !current->button && !current->action && current->run) {
        close();
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            main->activateWindow();
        // The timer gets its own copy of the function, so replacing the entries in the meantime
        // does not affect it.
        QTimer::singleShot(0, this, current->run);
        return true;
    }
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return false;
    const PaletteEntry& entry = m_entries[static_cast<std::size_t>(m_list->indexOfTopLevelItem(item))];
    // The widget could be destroyed before the timer fires; the QPointer is then null and the call
    // does nothing.
    const QPointer<QAbstractButton> button = entry.button;
    const QPointer<QAction> action = entry.action;
    if (!button && !action)
        return false;
    // Closed first, and run once the closing has been handled: what the button opens (a
    // message, the file dialog) then has the window to itself, the focus is back where it was,
    // and the window is active again for its shortcuts, even while the button's work runs.
    close();
    QTimer::singleShot(0, this, [button, action] {
        if (button)
            button->click();
        else if (action)
            action->trigger();
    });
    return true;
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list moves its current row; the filter keeps the focus.
            QCoreApplication::sendEvent(m_list, event);
            // Returning true keeps the key from the filter line, which would otherwise handle it
            // as well.
            return true;
        case Qt::Key_Return:
        // Taken even when there is nothing to run, so Enter never goes on to the window.
        case Qt::Key_Enter: RunCurrent(); return true;
        case Qt::Key_Escape: close(); return true;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

KeyboardCommands::KeyboardCommands(QWidget* window, const std::vector<Page>& pages, std::function<void()> beep,
                                   const std::vector<QAction*>& fileActions, const std::vector<QAction*>& reloadActions)
    : QObject(window), m_beep(std::move(beep))
{
    std::vector<PaletteEntry> entries;
    for (const Page& page : pages) {
        // Searches nested widgets such as group boxes too. Buttons created after this constructor
        // are neither listed nor remembered for repeating.
        for (QAbstractButton* button : page.widget->findChildren<QAbstractButton*>()) {
            // A button of the operation table: found by its command-line name, its pinyin and the
            // pinyin initials of its (untranslated) caption too.
            const workspace::OperationInfo* operation =
                workspace::FindOperationOfButton(button->objectName().toStdString());
            PaletteEntry entry{button, nullptr, page.label, button->text(), QString(), QString()};
            if (operation) {
                entry.english = QString::fromLatin1(operation->name);
                entry.pinyin = QString::fromLatin1(operation->pinyin);
                // Initials from the table take precedence; they are worked out from the caption
                // only when the table has none.
                entry.initials = operation->initials.empty()
                                     ? ToQString(util::PinyinInitials(util::FromUtf8OrBytes(operation->caption)))
                                     : QString::fromLatin1(operation->initials);
            }
            entries.push_back(std::move(entry));
            // Also fires for clicks made by the palette or by the repeat command. Dropping
            // m_repeatAgain makes the newest action the one that is repeated.
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                m_lastOperation = button;
                m_repeatAgain = nullptr;
            });
        }
    }
    // The window's file commands after the pages' buttons, found by other editors' words too.
    for (QAction* action : fileActions) {
        // Every action not named openAction gets the save-as texts, so only these two kinds belong
        // in fileActions.
        const bool open = action->objectName() == QStringLiteral("openAction");
        entries.push_back(PaletteEntry{nullptr, action, ToQString(u"文件"), ToQString(open ? u"打开…" : u"另存为…"),
                                       ToQString(open ? u"open" : u"save-as"),
                                       ToQString(open ? u"dakai" : u"lingcunwei"),
                                       ToQString(util::PinyinInitials(open ? u"打开" : u"另存为"))});
    }
    // These entries share the same English name and pinyin, so typing "reload" lists them
    // together; the action's own text tells them apart.
    for (QAction* action : reloadActions)
        entries.push_back(PaletteEntry{
            nullptr, action, ToQString(u"重新载入"), ToQString(u"以 ") + action->text() + ToQString(u" 重新载入"),
            QStringLiteral("reload"), QStringLiteral("chongxinzairu"), ToQString(util::PinyinInitials(u"重新载入"))});
    m_palette = new CommandPalette(std::move(entries), window);

    const auto addAction = [this, window](const char16_t* text, const char* name, QList<QKeySequence> keys) {
        auto* action = new QAction(ToQString(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A QAction's shortcut works only once the action belongs to a widget; with WindowShortcut
        // it then works wherever the focus is in that window.
        window->addAction(action);
        return action;
    };
    m_paletteAction = addAction(u"命令面板(&P)...", "paletteAction",
                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_K)});
    m_repeatAction = addAction(u"重复上次操作(&R)", "repeatAction", {QKeySequence(Qt::CTRL | Qt::Key_R)});
    connect(m_paletteAction, &QAction::triggered, this, &KeyboardCommands::OpenPalette);
    connect(m_repeatAction, &QAction::triggered, this, &KeyboardCommands::RepeatLastOperation);
}

void KeyboardCommands::OpenPalette()
{
    // Fetched anew at each opening, and before Open, whose filtering then covers the new rows.
    if (m_extraEntries)
        m_palette->SetExtraEntries(m_extraEntries());
    m_palette->Open();
}

// Makes the repeat command call this function instead of a button, until a page's button is
// clicked again.
void KeyboardCommands::RepeatFromNowOn(std::function<void()> again)
{
    m_repeatAgain = std::move(again);
    m_lastOperation = nullptr;
}

// The function set by RepeatFromNowOn comes first, then the button clicked last; with neither
// there is only the beep.
void KeyboardCommands::RepeatLastOperation()
{
    if (m_repeatAgain)
        m_repeatAgain();
    else if (m_lastOperation)
        m_lastOperation->click();
    else
        m_beep();
}

}  // namespace app
