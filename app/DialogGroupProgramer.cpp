#include "app/DialogGroupProgramer.h"

#include <QGroupBox>

#include "app/FlowLayout.h"

CDialogGroupProgramer::CDialogGroupProgramer(const workspace::PageInfo& page, workspace::IMainWindow& window,
                                             QWidget* parent)
    : CommandPage(page, window, parent)
{
    // The two groups flow like buttons; each group's buttons flow inside its frame.
    auto* groups = new app::FlowLayout(this, m_units.X(7));
    groups->setContentsMargins(m_units.X(7), m_units.Y(7), m_units.X(7), m_units.Y(5));
    auto* cGroup = new QGroupBox(QStringLiteral("C/C++"), this);
    cGroup->setObjectName(QString::fromLatin1(workspace::kCGroup));
    auto* javaGroup = new QGroupBox(QStringLiteral("Java"), this);
    javaGroup->setObjectName(QString::fromLatin1(workspace::kJavaGroup));
    groups->addWidget(cGroup);
    groups->addWidget(javaGroup);
    // Two rows of two in the C/C++ group, one row in the Java group, where there is room.
    AddButtons(workspace::kCGroup, cGroup)->SetHintedRowLength(2);
    AddButtons(workspace::kJavaGroup, javaGroup);
}
