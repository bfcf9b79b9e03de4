#include "app/DialogGroupProgramer.h"

#include <QGroupBox>

#include <array>

#include "app/TextBinding.h"
#include "workspace/Commands.h"

namespace {

// The two rows of buttons, low enough in the group boxes that the first row keeps clear of the
// frame, which the style draws below the box's title.
constexpr int kRow1 = 22;
constexpr int kRow2 = 44;

constexpr std::array<app::PageButton, 7> kButtons{{
    {u"头文件GUID", "MakeHeaderGuid", 13, kRow1, 52, 18, commands::MakeHeaderGuid},
    {u"Bin数据C头文件", "BinToCHeader", 69, kRow1, 63, 18, commands::BinToCHeader},
    {u"To Java String", "ToJavaString", 153, kRow1, 65, 18, commands::ToJavaString},
    {u"StringBuffer", "ToJavaStringBuffer", 222, kRow1, 65, 18, commands::ToJavaStringBuffer},
    {u"SingleLine", "ToJavaSingleLine", 291, kRow1, 43, 18, commands::ToJavaSingleLine},
    {u"To char[]", "ToCharArray", 13, kRow2, 45, 18, commands::ToCharArray},
    {u"To TCHAR[]", "ToTcharArray", 63, kRow2, 45, 18, commands::ToTcharArray},
}};

}  // namespace

CDialogGroupProgramer::CDialogGroupProgramer(workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(window, parent)
{
    // The group boxes first, so that the buttons lie above them.
    auto* cGroup = new QGroupBox(QStringLiteral("C/C++"), this);
    cGroup->setGeometry(m_units.Rect(7, 7, 131, 60));
    auto* javaGroup = new QGroupBox(QStringLiteral("Java"), this);
    javaGroup->setGeometry(m_units.Rect(145, 7, 210, 60));
    AddButtons(kButtons);
}
