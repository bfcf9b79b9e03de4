#include "app/DialogGroupRegexpFindReplace.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/TextBinding.h"
#include "util/Digits.h"

CDialogGroupRegexpFindReplace::CDialogGroupRegexpFindReplace(const workspace::PageInfo& page,
                                                             workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(page, window, parent), m_find(*workspace::FindOperationOfButton("RegexFind")),
      m_replace(*workspace::FindOperationOfButton("RegexReplace"))
{
    QPushButton* find = AddButton(m_find);
    QPushButton* replace = AddButton(m_replace);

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
    // Where the search starts, for a recording: the selection end before it.
    const std::u16string from = util::DecimalText(static_cast<std::int64_t>(m_window.GetActiveEdit().SelectionEnd()));
    Run(m_find, {pattern}, {pattern, from});
}

void CDialogGroupRegexpFindReplace::OnReplace()
{
    const std::u16string pattern = app::ToU16String(m_pattern->text());
    const std::u16string format = app::ToU16String(m_format->text());
    Run(m_replace, {pattern, format}, {pattern, format});
}
