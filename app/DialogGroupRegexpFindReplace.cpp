#include "app/DialogGroupRegexpFindReplace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/TextBinding.h"
#include "workspace/Commands.h"

CDialogGroupRegexpFindReplace::CDialogGroupRegexpFindReplace(workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(window, parent)
{
    QPushButton* find = AddButton(u"正则查找", "RegexFind", 7, 12, 44, 18);
    QPushButton* replace = AddButton(u"正则替换", "RegexReplace", 7, 34, 44, 18);

    auto* patternLabel = new QLabel(app::ToQString(u"模\u3000式："), this);
    patternLabel->setGeometry(m_units.Rect(64, 17, 32, 9));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    m_pattern->setGeometry(m_units.Rect(96, 13, 411, 17));
    patternLabel->setBuddy(m_pattern);

    auto* formatLabel = new QLabel(app::ToQString(u"替换为："), this);
    formatLabel->setGeometry(m_units.Rect(64, 38, 32, 10));
    m_format = new QLineEdit(this);
    m_format->setObjectName(QStringLiteral("format"));
    m_format->setGeometry(m_units.Rect(96, 35, 411, 17));
    formatLabel->setBuddy(m_format);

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
    m_window.RunLongWork([this, &pattern] {
        m_window.ShowOutcome(workspace::OutcomeText(u"正则查找", commands::RegexFind(m_window, pattern)));
    });
}

void CDialogGroupRegexpFindReplace::OnReplace()
{
    const std::u16string pattern = app::ToU16String(m_pattern->text());
    const std::u16string format = app::ToU16String(m_format->text());
    m_window.RunLongWork([this, &pattern, &format] {
        m_window.ShowOutcome(workspace::OutcomeText(u"正则替换", commands::RegexReplaceAll(m_window, pattern, format)));
    });
}
