#include "app/CommandPalette.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "app/TextBinding.h"

namespace app {
namespace {

constexpr std::array<CommandAlias, 26> kAliases{{
    // 常规
    {"RemoveBlanks", u"remove-blanks", u"qukongge"},
    {"RemoveLineBreaks", u"remove-line-breaks", u"quhuanhang"},
    {"SplitIntoGroups2", u"split2", u"fenzudasan"},
    {"SplitIntoGroups8", u"split8", u"fenzudasan"},
    {"HexLineXor", u"hex-xor", u"hangyihuo"},
    {"HexLinesToColumns", u"hex-columns", u"hangzhuanlie"},
    {"ShowFileMD5", u"file-md5", u"wenjian"},
    {"FloatBytes", u"float-bytes", u"fudianzijie"},
    {"ShowLengthStatistics", u"length", u"changdu"},
    {"ReverseLines", u"reverse", u"fanzhuan"},
    {"BinToHex", u"bin-to-hex", u"erjinzhi"},
    {"AsciiToHex", u"ascii-hex", u"shiliujinzhi"},
    {"HexToChar", u"hex-to-char", u"zifu"},
    {"UpperCase", u"upper", u"daxie"},
    {"LowerCase", u"lower", u"xiaoxie"},
    {"SwapCase", u"swap-case", u"daxiaohuhuan"},
    // 程序员
    {"MakeHeaderGuid", u"guid", u"touwenjian"},
    {"BinToCHeader", u"c-header", u"shujutouwenjian"},
    {"ToJavaString", u"java-string", u"zifuchuan"},
    {"ToJavaStringBuffer", u"java-stringbuffer", u"zifuchuan"},
    {"ToJavaSingleLine", u"java-singleline", u"danhang"},
    {"ToCharArray", u"char-array", u"zifushuzu"},
    {"ToTcharArray", u"tchar-array", u"zifushuzu"},
    // Excel
    {"ExcelSplit", u"excel-split", u"shuzhiwenben"},
    // 正则表达式
    {"RegexFind", u"regex-find", u"zhengzechazhao"},
    {"RegexReplace", u"regex-replace", u"zhengzetihuan"},
}};

const CommandAlias* FindAlias(const QString& button)
{
    for (const CommandAlias& alias : kAliases)
        if (button == QLatin1String(alias.button))
            return &alias;
    return nullptr;
}

enum Column { kLabelColumn, kPageColumn, kShortcutColumn, kColumnCount };

}  // namespace

std::span<const CommandAlias> CommandAliases()
{
    return kAliases;
}

QString PaletteEntry::Label() const
{
    QString label = caption;
    for (const QString& alias : {english, pinyin})
        if (!alias.isEmpty())
            label += QStringLiteral(" \u00B7 ") + alias;
    return label;
}

QString PaletteEntry::Shortcut() const
{
    if (button)
        return button->shortcut().toString(QKeySequence::NativeText);
    return action ? action->shortcut().toString(QKeySequence::NativeText) : QString();
}

namespace {

QString WithoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

}  // namespace

bool PaletteEntry::Matches(const QString& filter) const
{
    const QString searched =
        QStringList{caption, WithoutSpaces(caption), english, pinyin, page}.join(QLatin1Char('\n'));
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (!searched.contains(word.trimmed(), Qt::CaseInsensitive))
            return false;
    return true;
}

bool PaletteEntry::BeginsWith(const QString& filter) const
{
    const QString start = filter.trimmed();
    if (start.isEmpty())
        return false;
    for (const QString& name : {caption, WithoutSpaces(caption), english, pinyin})
        if (name.startsWith(start, Qt::CaseInsensitive))
            return true;
    return false;
}

CommandPalette::CommandPalette(std::vector<PaletteEntry> entries, QWidget* window)
    : QFrame(window, Qt::Popup), m_entries(std::move(entries)), m_filter(new QLineEdit(this)),
      m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAccessibleName(ToQString(u"命令面板"));

    m_filter->setObjectName(QStringLiteral("paletteFilter"));
    m_filter->setPlaceholderText(ToQString(u"输入按钮名称、英文或拼音"));
    m_filter->setAccessibleName(ToQString(u"筛选命令"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);

    m_list->setObjectName(QStringLiteral("paletteList"));
    m_list->setAccessibleName(ToQString(u"命令"));
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setFocusPolicy(Qt::NoFocus);  // the keys stay in the filter line, which passes them on
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(kLabelColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(kPageColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(kShortcutColumn, QHeaderView::ResizeToContents);
    for (const PaletteEntry& entry : m_entries) {
        auto* item = new QTreeWidgetItem(m_list, {entry.Label(), entry.page, entry.Shortcut()});
        item->setForeground(kPageColumn, palette().brush(QPalette::Disabled, QPalette::Text));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);

    connect(m_filter, &QLineEdit::textChanged, this, &CommandPalette::ApplyFilter);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RunCurrent(); });
}

void CommandPalette::Open()
{
    QWidget* window = parentWidget();
    const QFontMetrics metrics(font());
    const QSize wanted(metrics.averageCharWidth() * 72, metrics.height() * 24);
    const QSize size = wanted.boundedTo(window->size() - QSize(16, 16));
    resize(size);
    const QPoint topCentre = window->mapToGlobal(QPoint(window->width() / 2, 0));
    move(topCentre.x() - size.width() / 2, topCentre.y() + metrics.height() * 2);

    // Shortcuts may have been given to buttons since the palette was made.
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        m_list->topLevelItem(static_cast<int>(row))->setText(kShortcutColumn, m_entries[row].Shortcut());
    m_filter->clear();
    ApplyFilter(QString());
    show();
    raise();
    activateWindow();
    m_filter->setFocus();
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
        if (shown && !bestBegins) {
            const bool begins = m_entries[row].BeginsWith(filter);
            if (!best || begins) {
                best = item;
                bestBegins = begins;
            }
        }
    }
    m_list->setCurrentItem(best);
    if (best)
        m_list->scrollToItem(best);
}

std::vector<QAbstractButton*> CommandPalette::ShownButtons() const
{
    std::vector<QAbstractButton*> buttons;
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        if (!m_list->topLevelItem(static_cast<int>(row))->isHidden() && m_entries[row].button)
            buttons.push_back(m_entries[row].button);
    return buttons;
}

QAbstractButton* CommandPalette::CurrentButton() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return nullptr;
    return m_entries[static_cast<std::size_t>(m_list->indexOfTopLevelItem(item))].button;
}

bool CommandPalette::RunCurrent()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return false;
    const PaletteEntry& entry = m_entries[static_cast<std::size_t>(m_list->indexOfTopLevelItem(item))];
    const QPointer<QAbstractButton> button = entry.button;
    const QPointer<QAction> action = entry.action;
    if (!button && !action)
        return false;
    // Closed first, and run once the closing has been handled: what the button opens (a
    // message, the file dialog) then has the window to itself, the focus is back where it was,
    // and the window is active again for its shortcuts, even while the button's work runs.
    close();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        main->activateWindow();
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
            return true;
        case Qt::Key_Return:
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
        for (QAbstractButton* button : page.widget->findChildren<QAbstractButton*>()) {
            const CommandAlias* alias = FindAlias(button->objectName());
            entries.push_back(PaletteEntry{button, nullptr, page.label, button->text(),
                                           alias ? ToQString(alias->english) : QString(),
                                           alias ? ToQString(alias->pinyin) : QString()});
            connect(button, &QAbstractButton::clicked, this, [this, button] { m_lastOperation = button; });
        }
    }
    // The window's file commands after the pages' buttons, found by other editors' words too.
    for (QAction* action : fileActions) {
        const bool open = action->objectName() == QStringLiteral("openAction");
        entries.push_back(PaletteEntry{nullptr, action, ToQString(u"文件"), ToQString(open ? u"打开…" : u"另存为…"),
                                       ToQString(open ? u"open" : u"save-as"),
                                       ToQString(open ? u"dakai" : u"lingcunwei")});
    }
    for (QAction* action : reloadActions)
        entries.push_back(PaletteEntry{nullptr, action, ToQString(u"重新载入"),
                                       ToQString(u"以 ") + action->text() + ToQString(u" 重新载入"),
                                       QStringLiteral("reload"), QStringLiteral("chongxinzairu")});
    m_palette = new CommandPalette(std::move(entries), window);

    const auto addAction = [this, window](const char16_t* text, const char* name, QList<QKeySequence> keys) {
        auto* action = new QAction(ToQString(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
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
    m_palette->Open();
}

void KeyboardCommands::RepeatLastOperation()
{
    if (m_lastOperation)
        m_lastOperation->click();
    else
        m_beep();
}

}  // namespace app
