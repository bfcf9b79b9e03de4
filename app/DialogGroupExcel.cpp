#include "app/DialogGroupExcel.h"

#include <array>

#include "workspace/Commands.h"

namespace {

constexpr std::array<app::PageButton, 1> kButtons{{
    {u"数值 | 文本", "ExcelSplit", 7, 7, 44, 18, commands::ExcelSplit},
}};

}  // namespace

CDialogGroupExcel::CDialogGroupExcel(workspace::IMainWindow& window, QWidget* parent) : CommandPage(window, parent)
{
    AddButtons(kButtons);
}
