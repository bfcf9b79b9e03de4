#include "app/DialogGroupRegexpFindReplace.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/TextBinding.h"
#include "workspace/Commands.h"

namespace {

constexpr char16_t kFindCaption[] = u"正则查找";
constexpr char16_t kReplaceCaption[] = u"正则替换";

}  // namespace

CDialogGroupRegexpFindReplace::CDialogGroupRegexpFindReplace(workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(window, parent)
{
    QPushButton* find = AddButton(kFindCaption, "RegexFind", 44, 18);
    QPushButton* replace = AddButton(kReplaceCaption, "RegexReplace", 44, 18);

    auto* patternLabel = new QLabel(app::ToQString(u"模\u3000式："), this);
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    patternLabel->setBuddy(m_pattern);

    auto* formatLabel = new QLabel(app::ToQString(u"替换为："), this);
    m_format = new QLineEdit(this);
    m_format->setObjectName(QStringLiteral("format"));
    formatLabel->setBuddy(m_format);

    // The buttons at the left, each beside its box; the boxes take the page's width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(m_units.X(7), m_units.Y(7), m_units.X(7), m_units.Y(5));
    grid->setHorizontalSpacing(m_units.X(7));
    grid->setVerticalSpacing(m_units.Y(4));
    grid->addWidget(find, 0, 0);
    grid->addWidget(patternLabel, 0, 1);
    grid->addWidget(m_pattern, 0, 2);
    grid->addWidget(replace, 1, 0);
    grid->addWidget(formatLabel, 1, 1);
    grid->addWidget(m_format, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);

    // Tab order as the page lists its controls: the two buttons, then the two boxes.
    setTabOrder(find, replace);
    setTabOrder(replace, m_pattern);
    setTabOrder(m_pattern, m_format);

    connect(find, &QPushButton::clicked, this, &CDialogGroupRegexpFindReplace::OnFind);
    connect(replace, &QPushButton::clicked, this, &CDialogGroupRegexpFindReplace::OnReplace);
    // Find is the page's default button: Enter in either box runs it.
    connect(m_pattern, &QLineEdit::returnPressed, this, &CDialogGroupRegexpFindReplace::OnFind);
    connect(m_format, &QLineEdit::returnPressed, this, &CDialogGroupRegexpFindReplace::OnFind);
}

void CDialogGroupRegexpFindReplace::OnFind()
{
    const std::u16string pattern = app::ToU16String(m_pattern->text());
    m_window.RunLongWork(
        [this, &pattern] {
            m_window.ShowOutcome(workspace::OutcomeText(kFindCaption, commands::RegexFind(m_window, pattern)));
        },
        kFindCaption);
}

void CDialogGroupRegexpFindReplace::OnReplace()
{
    const std::u16string pattern = app::ToU16String(m_pattern->text());
    const std::u16string format = app::ToU16String(m_format->text());
    m_window.RunLongWork(
        [this, &pattern, &format] {
            m_window.ShowOutcome(
                workspace::OutcomeText(kReplaceCaption, commands::RegexReplaceAll(m_window, pattern, format)));
        },
        kReplaceCaption);
}
