#include "app/DialogGroupGeneral.h"

#include <array>

#include "workspace/Commands.h"

namespace {

using workspace::IMainWindow;

// Columns and rows of the button grid, in the page's dialog units.
constexpr int kColumn[] = {7, 57, 107, 156, 205, 254, 304, 354};
constexpr int kRow1 = 7;
constexpr int kRow2 = 30;
constexpr int kWidth = 44;
constexpr int kHeight = 18;

constexpr std::array<app::PageButton, 16> kButtons{{
    {u"去空格", "RemoveBlanks", kColumn[0], kRow1, kWidth, kHeight, commands::RemoveBlanks},
    {u"去换行", "RemoveLineBreaks", kColumn[1], kRow1, kWidth, kHeight, commands::RemoveLineBreaks},
    {u"2分组打散", "SplitIntoGroups2", kColumn[2], kRow1, kWidth, kHeight,
     [](IMainWindow& w) { return commands::SplitIntoGroups(w, 2); }},
    {u"8分组打散", "SplitIntoGroups8", kColumn[3], kRow1, kWidth, kHeight,
     [](IMainWindow& w) { return commands::SplitIntoGroups(w, 8); }},
    {u"Hex行XOR", "HexLineXor", kColumn[4], kRow1, kWidth, kHeight, commands::HexLineXor},
    {u"Hex行转列", "HexLinesToColumns", kColumn[5], kRow1, kWidth, kHeight, commands::HexLinesToColumns},
    {u"文件MD5", "ShowFileMD5", kColumn[6], kRow1, kWidth, kHeight, commands::ShowFileMD5},
    {u"Float字节", "FloatBytes", kColumn[7], kRow1, kWidth, kHeight, commands::FloatBytes},
    {u"长 度", "ShowLengthStatistics", kColumn[0], kRow2, kWidth, kHeight, commands::ShowLengthStatistics},
    {u"翻 转", "ReverseLines", kColumn[1], kRow2, kWidth, kHeight, commands::ReverseLines},
    {u"BinToHex", "BinToHex", kColumn[2], kRow2, kWidth, kHeight, commands::BinToHex},
    {u"ASCII(Hex)", "AsciiToHex", kColumn[3], kRow2, kWidth, kHeight, commands::AsciiToHex},
    {u"HexToChar", "HexToChar", kColumn[4], kRow2, kWidth, kHeight, commands::HexToChar},
    {u"大 写", "UpperCase", kColumn[5], kRow2, kWidth, kHeight, commands::UpperCase},
    {u"小 写", "LowerCase", kColumn[6], kRow2, kWidth, kHeight, commands::LowerCase},
    {u"大小互换", "SwapCase", kColumn[7], kRow2, kWidth, kHeight, commands::SwapCase},
}};

}  // namespace

CDialogGroupGeneral::CDialogGroupGeneral(IMainWindow& window, QWidget* parent) : CommandPage(window, parent)
{
    AddButtons(kButtons);
}
