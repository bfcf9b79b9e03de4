#pragma once
// Every button's operation: its computing step from ops/ plus its variant of the command
// protocol. Each takes the main window, as a page's click handler hands it over, and tells its
// caller how it ended and why (the window has shown what it shows by then; orvitools-cli turns it
// into its exit status). A command whose work is cancelled (util/Progress.h) throws
// util::Cancelled to its caller, with the workspace and its history as they were and any file it
// was writing removed.

#include <cstdint>
#include <string>
#include <string_view>

#include "workspace/MainWindow.h"
#include "workspace/Protocol.h"

namespace commands {

using workspace::CommandResult;
using workspace::IMainWindow;

// General page
CommandResult ShowLengthStatistics(IMainWindow& window);
CommandResult ReverseLines(IMainWindow& window);
CommandResult RemoveBlanks(IMainWindow& window);
CommandResult RemoveLineBreaks(IMainWindow& window);
CommandResult SplitIntoGroups(IMainWindow& window, std::uint32_t groupSize);
CommandResult HexLineXor(IMainWindow& window);
CommandResult HexLinesToColumns(IMainWindow& window);
// A file that cannot be hashed still gives the text with an empty digest, as the window shows
// it; the result is then Failed, with the reason.
CommandResult ShowFileMD5(IMainWindow& window);
CommandResult FloatBytes(IMainWindow& window);
CommandResult BinToHex(IMainWindow& window);
CommandResult AsciiToHex(IMainWindow& window);
CommandResult HexToChar(IMainWindow& window);
CommandResult UpperCase(IMainWindow& window);
CommandResult LowerCase(IMainWindow& window);
CommandResult SwapCase(IMainWindow& window);

// Programmer page
CommandResult MakeHeaderGuid(IMainWindow& window);
CommandResult BinToCHeader(IMainWindow& window);
CommandResult ToCharArray(IMainWindow& window);
CommandResult ToTcharArray(IMainWindow& window);
CommandResult ToJavaString(IMainWindow& window);
CommandResult ToJavaStringBuffer(IMainWindow& window);
CommandResult ToJavaSingleLine(IMainWindow& window);

// Excel page
CommandResult ExcelSplit(IMainWindow& window);

// Regular expression page: Find selects the next match or beeps (Failed, with the reason);
// Replace rewrites the text or shows the bad-pattern message (Failed).
CommandResult RegexFind(IMainWindow& window, const std::u16string& pattern);
CommandResult RegexReplaceAll(IMainWindow& window, const std::u16string& pattern, const std::u16string& format);

// Lines and formats page. The orders of lines (ops/LineOps.h); natural order collates in the
// user's locale (util::UserCollationLocale).
CommandResult SortLines(IMainWindow& window);
CommandResult SortLinesNatural(IMainWindow& window);
CommandResult SortLinesNumeric(IMainWindow& window);
CommandResult ReverseLineOrder(IMainWindow& window);
CommandResult UniqueLines(IMainWindow& window);
// Each line a name, in a naming style (ops/IdentifierCase.h).
CommandResult CamelCase(IMainWindow& window);
CommandResult PascalCase(IMainWindow& window);
CommandResult SnakeCase(IMainWindow& window);
CommandResult ConstantCase(IMainWindow& window);
CommandResult KebabCase(IMainWindow& window);
// JSON laid out anew (ops/Json.h). Invalid JSON changes nothing: the window shows "第 L 行第 C 列：..."
// with the place in the whole text as the status line counts it, and the result is Failed with
// "line L, column C: ..." in English.
CommandResult JsonFormat(IMainWindow& window);
CommandResult JsonMinify(IMainWindow& window);

// The message Replace shows for a pattern that does not compile.
inline constexpr std::u16string_view kBadPatternMessage =
    u"正则表达式 模式 不正确，请检查\r\n\r\n是否少加了转义字符：\\\r\n括号是否匹配";
// The message Replace shows when a good pattern's search is abandoned at the matching engine's
// limit of time, steps or memory (the find bar says the same in its note).
inline constexpr std::u16string_view kAbandonedReplaceMessage =
    u"替换中止：超出匹配的限度\r\n\r\n这个表达式在这段文本上要尝试的匹配太多，超出了时间、步数或内存的限度。"
    u"文本保持不变。\r\n可以把表达式写得更确定一些，例如避免 (x+x+)+ 这样嵌套的重复。";

}  // namespace commands
