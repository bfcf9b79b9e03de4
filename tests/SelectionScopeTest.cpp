// Page operations on the selection (仅处理选中内容) through the command protocol: only the
// selected part changes, the change is one recorded step of the whole text, and the result stays
// selected; the operations that read a file or only report take the whole text as before.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "ops/CodeGen.h"
#include "ops/HexOps.h"
#include "tests/support/HeadlessWindow.h"
#include "util/Utf.h"
#include "workspace/Commands.h"

namespace {

using workspace::HeadlessWindow;
using History = std::vector<std::u16string>;

struct SelectionCase {
    const char* name;
    std::function<workspace::CommandResult(HeadlessWindow&)> command;
    std::u16string before;
    std::size_t start, end;  // the selection, given as the user made it (either direction)
    std::u16string after;
    // The starting text as recorded, when it differs from before: the hex operations delete the
    // spaces of the selection first, as they do from the whole text.
    std::u16string recorded = {};
};

HeadlessWindow WindowWithSelection(const std::u16string& text, std::size_t anchor, std::size_t caret)
{
    HeadlessWindow window;
    window.m_selectionOnly = true;
    window.m_controls.edit = text;
    window.m_edit.SetSelection(anchor, caret);
    return window;
}

class OnSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(OnSelection, ChangesOnlyTheSelectionAsOneStepAndKeepsItSelected)
{
    const SelectionCase& c = GetParam();
    HeadlessWindow window = WindowWithSelection(c.before, c.start, c.end);
    EXPECT_EQ(c.command(window).outcome, workspace::Outcome::Done);

    const std::size_t first = std::min(c.start, c.end);
    EXPECT_EQ(window.m_controls.edit, c.after);
    const std::u16string& start = c.recorded.empty() ? c.before : c.recorded;
    EXPECT_EQ(window.m_workspace.m_undoList, (History{start, c.after}));
    EXPECT_EQ(window.m_controls.undoCounter, u"2");
    EXPECT_EQ(window.m_controls.redoCounter, u"0");
    // What stands after the selection is untouched, so the result is the rest of the change.
    const std::size_t tail = c.before.size() - std::max(c.start, c.end);
    EXPECT_EQ(window.m_edit.SelectionStart(), first);
    EXPECT_EQ(window.m_edit.SelectionEnd(), c.after.size() - tail);

    // Undo gives the whole text back in one step.
    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, start);
    EXPECT_EQ(window.m_controls.undoCounter, u"1");
    EXPECT_EQ(window.m_controls.redoCounter, u"1");
}

std::u16string Around(std::u16string_view middle)
{
    return u"keep\r\n" + std::u16string(middle) + u"\r\nkeep";
}

const SelectionCase kSelectionCases[] = {
    {"UpperCase", commands::UpperCase, u"ab cd ef", 3, 5, u"ab CD ef"},
    {"LowerCaseSelectedBackwards", commands::LowerCase, u"AB CD EF", 5, 3, u"AB cd EF"},
    {"SwapCase", commands::SwapCase, u"aB cD", 0, 2, u"Ab cD"},
    {"ReverseLines", commands::ReverseLines, u"x\r\nab\r\ncd\r\ny", 3, 9, u"x\r\nba\r\ndc\r\ny"},
    {"RemoveBlanks", commands::RemoveBlanks, u"a b c d", 2, 5, u"a bc d"},
    {"RemoveLineBreaks", commands::RemoveLineBreaks, u"a\r\nb\r\nc", 0, 4, u"ab\r\nc"},
    {"SplitIntoTwos", [](HeadlessWindow& w) { return commands::SplitIntoGroups(w, 2); }, u"id=414243;", 3, 9,
     u"id=41 42 43;"},
    {"SplitIntoEights", [](HeadlessWindow& w) { return commands::SplitIntoGroups(w, 8); }, u"[4142434445464748]", 1, 17,
     u"[41424344 45464748]"},
    // Spaces are deleted from the selection only, before the step is recorded.
    {"HexLineXor", commands::HexLineXor, u"x 01 02 y", 1, 7, u"x03 y", u"x0102 y"},
    {"HexLinesToColumns", commands::HexLinesToColumns, Around(u"0102"), 6, 10, Around(ops::HexLinesToColumns(u"0102"))},
    {"FloatBytes", commands::FloatBytes, u"f = 1.5;", 4, 7, u"f = 0000C03F;"},
    {"BinToHex", commands::BinToHex, u"b01000001b", 1, 9, u"b41b"},
    {"AsciiToHex", commands::AsciiToHex, u"<AB>", 1, 3, u"<41 42>"},
    {"HexToChar", commands::HexToChar, u"<41 42>", 1, 6, u"<AB>", u"<4142>"},
    {"CharArray", commands::ToCharArray, u"1ab2", 1, 3, u"1char __str_Array_Varnolite[] = \"ab\";2"},
    {"TcharArray", commands::ToTcharArray, u"1ab2", 1, 3, u"1TCHAR __str_Array_Varnolite[] = TEXT(\"ab\");2"},
    {"JavaString", commands::ToJavaString, u"1ab2", 1, 3, u"1String strJavaString_Varnolite = \"ab\";2"},
    {"JavaStringBuffer", commands::ToJavaStringBuffer, Around(u"ab"), 6, 8,
     Around(ops::MakeStringLiteral(u"ab", ops::LiteralKind::JavaStringBuffer))},
    {"JavaSingleLine", commands::ToJavaSingleLine, Around(u"a\r\nb"), 6, 10,
     Around(ops::MakeStringLiteral(u"a\r\nb", ops::LiteralKind::JavaSingleLine))},
    {"ExcelSplit", commands::ExcelSplit, u"12ab 3m", 0, 4, u"12|ab 3m"},
    {"RegexReplace", [](HeadlessWindow& w) { return commands::RegexReplaceAll(w, u"a", u"[$&]"); }, u"a a a a", 2, 5,
     u"a [a] [a] a"},
    // The selected lines alone; a selection that ends inside a line takes that part as a line.
    {"SortLines", commands::SortLines, Around(u"c\r\nb\r\na"), 6, 13, Around(u"a\r\nb\r\nc")},
    {"SortLinesNatural", commands::SortLinesNatural, Around(u"f10\r\nf9"), 6, 13, Around(u"f9\r\nf10")},
    {"SortLinesNumeric", commands::SortLinesNumeric, Around(u"10\r\n9"), 6, 11, Around(u"9\r\n10")},
    {"ReverseLineOrder", commands::ReverseLineOrder, Around(u"1\r\n2\r\n"), 6, 12, Around(u"2\r\n1\r\n")},
    {"UniqueLines", commands::UniqueLines, u"x\r\nx\r\ny\r\ny\r\nx", 3, 12, u"x\r\nx\r\ny\r\nx"},
    // A name inside code.
    {"CamelCase", commands::CamelCase, u"int user_name = 0;", 4, 13, u"int userName = 0;"},
    {"PascalCase", commands::PascalCase, u"class http_client {", 6, 17, u"class HttpClient {"},
    {"SnakeCase", commands::SnakeCase, u"def getUserName():", 4, 15, u"def get_user_name():"},
    {"ConstantCase", commands::ConstantCase, u"#define maxSize 8", 8, 15, u"#define MAX_SIZE 8"},
    {"KebabCase", commands::KebabCase, u".mainPanel {", 1, 10, u".main-panel {"},
    {"JsonFormat", commands::JsonFormat, u"var a = {\"k\":[]};", 8, 16, u"var a = {\r\n    \"k\": []\r\n};"},
    {"JsonMinify", commands::JsonMinify, u"x = [ 1, 2 ]", 4, 12, u"x = [1,2]"},
};

INSTANTIATE_TEST_SUITE_P(EveryOperation, OnSelection, testing::ValuesIn(kSelectionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Invalid JSON in a selection: the place is told in the whole text, as the status line shows it.
TEST(OnSelection, InvalidJsonIsPlacedInTheWholeText)
{
    HeadlessWindow window = WindowWithSelection(u"line one\r\nvar a = {\"k\" 1};", 18, 26);
    EXPECT_EQ(commands::JsonMinify(window).reason, u"line 2, column 14: a colon (:) was expected after the key");
    EXPECT_EQ(window.m_dialogs.m_messages, std::vector<std::u16string>{u"第 2 行第 14 列：键的后面应为冒号 :"});
    EXPECT_EQ(window.m_controls.edit, u"line one\r\nvar a = {\"k\" 1};");
}

TEST(OnSelection, GuidReplacesOnlyTheSelection)
{
    HeadlessWindow window = WindowWithSelection(u"<old>", 1, 4);
    commands::MakeHeaderGuid(window);
    const std::u16string& text = window.m_controls.edit;
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.front(), u'<');
    EXPECT_EQ(text.back(), u'>');
    EXPECT_EQ(text.find(u"old"), std::u16string::npos);
    EXPECT_EQ(window.m_edit.SelectionEnd(), text.size() - 1);
}

TEST(OnSelection, RegexReplaceCountsOnlyTheSelectedMatches)
{
    HeadlessWindow window = WindowWithSelection(u"a a a a", 2, 5);
    EXPECT_EQ(commands::RegexReplaceAll(window, u"a", u"b").summary, u"替换了 2 处");
}

// Without a selection, or with the choice off, the whole text is taken.
TEST(OnSelection, WholeTextWithoutASelectionOrWithTheChoiceOff)
{
    HeadlessWindow empty = WindowWithSelection(u"ab cd", 2, 2);
    commands::UpperCase(empty);
    EXPECT_EQ(empty.m_controls.edit, u"AB CD");

    HeadlessWindow off = WindowWithSelection(u"ab cd", 0, 2);
    off.m_selectionOnly = false;
    commands::UpperCase(off);
    EXPECT_EQ(off.m_controls.edit, u"AB CD");
}

// Deleting the spaces first can leave nothing: the command ends as it does on a text of spaces.
TEST(OnSelection, SelectionOfSpacesEndsEarlyForHex)
{
    HeadlessWindow window = WindowWithSelection(u"41   42", 2, 5);
    EXPECT_EQ(commands::HexToChar(window).outcome, workspace::Outcome::Stopped);
    EXPECT_EQ(window.m_controls.edit, u"41   42");
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
}

// The file operations write their result over the whole text, and 长度 reports on the whole.
TEST(OnSelection, FileAndReportOperationsTakeTheWholeText)
{
    TempDir dir;
    const std::filesystem::path file = dir / "data.bin";
    TempDir::Write(file, "abc");
    const std::u16string path = util::FromUtf8OrBytes(file.string());

    HeadlessWindow md5 = WindowWithSelection(u"keep this", 0, 4);
    md5.m_dialogs.m_openFileAnswers.push_back(path);
    commands::ShowFileMD5(md5);
    EXPECT_EQ(md5.m_controls.edit.find(u"keep"), std::u16string::npos);
    EXPECT_NE(md5.m_controls.edit.find(u"900150983cd24fb0d6963f7d28e17f72"), std::u16string::npos);

    HeadlessWindow header = WindowWithSelection(u"keep this", 0, 4);
    header.m_dialogs.m_openFileAnswers.push_back(path);
    commands::BinToCHeader(header);
    EXPECT_EQ(header.m_controls.edit.find(u"keep"), std::u16string::npos);

    HeadlessWindow length = WindowWithSelection(u"abcdef", 0, 2);
    commands::ShowLengthStatistics(length);
    ASSERT_EQ(length.m_dialogs.m_messages.size(), 1u);
    EXPECT_NE(length.m_dialogs.m_messages[0].find(u"6"), std::u16string::npos);
}

}  // namespace
