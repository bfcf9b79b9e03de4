#include "app/DialogGroupProgramer.h"

#include <QGroupBox>

#include <array>

#include "app/FlowLayout.h"
#include "app/TextBinding.h"
#include "workspace/Commands.h"

namespace {

constexpr int kRow1 = 22;
constexpr int kRow2 = 44;

constexpr std::array<app::PageButton, 4> kCButtons{{
    {u"头文件GUID", "MakeHeaderGuid", 13, kRow1, 52, 18, commands::MakeHeaderGuid},
    {u"Bin数据C头文件", "BinToCHeader", 69, kRow1, 63, 18, commands::BinToCHeader},
    {u"To char[]", "ToCharArray", 13, kRow2, 45, 18, commands::ToCharArray},
    {u"To TCHAR[]", "ToTcharArray", 63, kRow2, 45, 18, commands::ToTcharArray},
}};

constexpr std::array<app::PageButton, 3> kJavaButtons{{
    {u"To Java String", "ToJavaString", 153, kRow1, 65, 18, commands::ToJavaString},
    {u"StringBuffer", "ToJavaStringBuffer", 222, kRow1, 65, 18, commands::ToJavaStringBuffer},
    {u"SingleLine", "ToJavaSingleLine", 291, kRow1, 43, 18, commands::ToJavaSingleLine},
}};

}  // namespace

CDialogGroupProgramer::CDialogGroupProgramer(workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(window, parent)
{
    // The two groups flow like buttons; each group's buttons flow inside its frame.
    auto* groups = new app::FlowLayout(this, m_units.X(7));
    groups->setContentsMargins(m_units.X(7), m_units.Y(7), m_units.X(7), m_units.Y(5));
    auto* cGroup = new QGroupBox(QStringLiteral("C/C++"), this);
    cGroup->setObjectName(QStringLiteral("cGroup"));
    auto* javaGroup = new QGroupBox(QStringLiteral("Java"), this);
    javaGroup->setObjectName(QStringLiteral("javaGroup"));
    groups->addWidget(cGroup);
    groups->addWidget(javaGroup);
    // Two rows of two in the C/C++ group, one row in the Java group, where there is room.
    AddButtons(kCButtons, cGroup)->SetHintedRowLength(2);
    AddButtons(kJavaButtons, javaGroup);
}
