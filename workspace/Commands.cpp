#include "workspace/Commands.h"

#include <new>

#include "ops/CodeGen.h"
#include "ops/FileOps.h"
#include "ops/HexOps.h"
#include "ops/Regex.h"
#include "ops/TextOps.h"
#include "workspace/Protocol.h"

namespace commands {

using workspace::RunCommand;
using workspace::Variant;

const std::u16string kBadPatternMessage =
    u"正则表达式 模式 不正确，请检查\r\n\r\n是否少加了转义字符：\\\r\n括号是否匹配";

namespace {

// A computing step that cannot fail, from a pure operation of ops/.
template <class Operation>
workspace::Compute Always(Operation operation)
{
    return [operation](std::u16string_view text) -> std::optional<std::u16string> { return operation(text); };
}

void RunLiteral(IMainWindow& window, ops::LiteralKind kind)
{
    RunCommand(window, Variant::Full,
               [kind](std::u16string_view text) -> std::optional<std::u16string> {
                   return ops::MakeStringLiteral(text, kind);
               });
}

}  // namespace

void ShowLengthStatistics(IMainWindow& window)
{
    workspace::RunReport(window, [&window](std::u16string_view text) {
        std::size_t unmappable = 0;
        std::u16string message = ops::LengthStatistics(text, window.ByteEncoding(), &unmappable);
        window.NoteUnmappable(unmappable);
        window.Dialogs().ShowMessage(message);
    });
}

void ReverseLines(IMainWindow& window) { RunCommand(window, Variant::Full, Always(ops::ReverseLines)); }

void RemoveBlanks(IMainWindow& window) { workspace::RunEditInPlace(window, ops::RemoveBlanks); }

void RemoveLineBreaks(IMainWindow& window) { workspace::RunEditInPlace(window, ops::RemoveLineBreaks); }

void SplitIntoGroups(IMainWindow& window, std::uint32_t groupSize)
{
    RunCommand(window, Variant::EndIfEmpty,
               [groupSize](std::u16string_view text) -> std::optional<std::u16string> {
                   return ops::SplitIntoGroups(text, groupSize);
               });
}

void HexLineXor(IMainWindow& window) { RunCommand(window, Variant::DeleteSpacesFirst, Always(ops::HexLineXor)); }

void HexLinesToColumns(IMainWindow& window)
{
    RunCommand(window, Variant::DeleteSpacesFirst, Always(ops::HexLinesToColumns));
}

void ShowFileMD5(IMainWindow& window)
{
    const std::u16string path = window.Dialogs().AskOpenFile();
    if (path.empty())
        return;
    RunCommand(window, Variant::Full,
               [&path](std::u16string_view) -> std::optional<std::u16string> { return ops::FileMD5Text(path); });
}

void FloatBytes(IMainWindow& window) { RunCommand(window, Variant::Full, Always(ops::FloatBytes)); }

void BinToHex(IMainWindow& window) { RunCommand(window, Variant::EndIfEmpty, Always(ops::BinToHex)); }

void AsciiToHex(IMainWindow& window)
{
    RunCommand(window, Variant::EndIfEmpty, [&window](std::u16string_view text) -> std::optional<std::u16string> {
        std::size_t unmappable = 0;
        std::u16string hex = ops::AsciiToHex(text, window.ByteEncoding(), &unmappable);
        window.NoteUnmappable(unmappable);
        return hex;
    });
}

void HexToChar(IMainWindow& window)
{
    RunCommand(window, Variant::DeleteSpacesFirst, [&window](std::u16string_view text) -> std::optional<std::u16string> {
        return ops::HexToChar(text, window.ByteEncoding());
    });
}

void UpperCase(IMainWindow& window) { RunCommand(window, Variant::Full, Always(ops::UpperCase)); }

void LowerCase(IMainWindow& window) { RunCommand(window, Variant::Full, Always(ops::LowerCase)); }

void SwapCase(IMainWindow& window) { RunCommand(window, Variant::Full, Always(ops::SwapCase)); }

void MakeHeaderGuid(IMainWindow& window)
{
    RunCommand(window, Variant::Full,
               [](std::u16string_view) -> std::optional<std::u16string> { return ops::MakeHeaderGuid(); });
}

void BinToCHeader(IMainWindow& window)
{
    const std::u16string path = window.Dialogs().AskOpenFile();
    if (path.empty())
        return;
    // The header is written before the workspace is touched; a failure is reported and leaves
    // the workspace and its history as they were (a header left unfinished is removed).
    ops::HeaderResult header;
    try {
        header = ops::WriteCHeader(path);
    } catch (const std::bad_alloc&) {
        workspace::ReportOutOfMemory(window, false);
        return;
    }
    if (!header.ok) {
        std::u16string message = u"生成C语言数组头文件 - 失败\r\n\r\n文件名：" + header.failedPath + u"\r\n原因：";
        message.append(header.error.begin(), header.error.end());
        window.Dialogs().ShowMessage(message);
        return;
    }
    RunCommand(window, Variant::Full,
               [&path](std::u16string_view) -> std::optional<std::u16string> { return ops::CHeaderSuccessText(path); });
}

void ToCharArray(IMainWindow& window) { RunLiteral(window, ops::LiteralKind::CharArray); }
void ToTcharArray(IMainWindow& window) { RunLiteral(window, ops::LiteralKind::TcharArray); }
void ToJavaString(IMainWindow& window) { RunLiteral(window, ops::LiteralKind::JavaString); }
void ToJavaStringBuffer(IMainWindow& window) { RunLiteral(window, ops::LiteralKind::JavaStringBuffer); }
void ToJavaSingleLine(IMainWindow& window) { RunLiteral(window, ops::LiteralKind::JavaSingleLine); }

void ExcelSplit(IMainWindow& window)
{
    // The pattern is fixed and valid: only an exhausted matching engine fails, silently.
    RunCommand(window, Variant::RecordAfterCompute,
               [&window](std::u16string_view text) -> std::optional<std::u16string> {
                   std::u16string result;
                   if (!window.RegexReplace(text, ops::kExcelSplitPattern, ops::kExcelSplitFormat, result))
                       return std::nullopt;
                   return result;
               });
}

void RegexFind(IMainWindow& window, const std::u16string& pattern)
{
    if (!workspace::PullControls(window))
        return;
    workspace::IEditControl& edit = window.GetActiveEdit();
    std::optional<ops::Selection> match;
    try {
        match = ops::RegexFind(window.GetActiveText(), edit.SelectionEnd(), pattern);
    } catch (const std::bad_alloc&) {
        workspace::ReportOutOfMemory(window, false);
        return;
    }
    if (!match)
        window.Dialogs().Beep();
    edit.SetFocus();
    if (match)
        edit.SetSelection(match->start, match->end);
    else
        edit.SetSelection(0, 0);
}

void RegexReplaceAll(IMainWindow& window, const std::u16string& pattern, const std::u16string& format)
{
    RunCommand(window, Variant::RecordAfterCompute,
               [&](std::u16string_view text) -> std::optional<std::u16string> {
                   std::u16string result;
                   if (!window.RegexReplace(text, pattern, format, result)) {
                       window.Dialogs().ShowMessage(kBadPatternMessage);
                       return std::nullopt;
                   }
                   return result;
               });
}

}  // namespace commands
