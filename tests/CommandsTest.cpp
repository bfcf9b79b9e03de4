// Every button's command through the command protocol on a window without widgets: what each
// variant records, when it ends early, and what reaches the dialogs.

#include <gtest/gtest.h>

#include "TempDir.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ops/Regex.h"
#include "ops/TextOps.h"
#include "util/Progress.h"
#include "util/Utf.h"
#include "workspace/Commands.h"
#include "tests/support/HeadlessWindow.h"
#include "workspace/Protocol.h"

namespace {

using workspace::HeadlessWindow;
using History = std::vector<std::u16string>;

// One run in a fresh window, whose undo list is empty. The list runs from oldest to newest, so its
// last entry is the text on show as long as the result was recorded.
struct CommandCase {
    const char* name;
    std::function<void(HeadlessWindow&)> command;
    std::u16string typed;  // what the user typed into an otherwise fresh window
    std::u16string shown;  // the text shown afterwards
    History undo;          // the undo list afterwards
};

class CommandProtocol : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandProtocol, RecordsStartAndResult)
{
    const CommandCase& c = GetParam();
    HeadlessWindow window;
    window.m_controls.edit = c.typed;
    c.command(window);
    EXPECT_EQ(window.m_controls.edit, c.shown);
    EXPECT_EQ(window.m_workspace.m_undoList, c.undo);
    // One digit is enough for the counter, as no row expects more than two entries; from ten on
    // this expression would no longer give a number.
    EXPECT_EQ(window.m_controls.undoCounter, std::u16string(1, static_cast<char16_t>(u'0' + c.undo.size())));
    EXPECT_EQ(window.m_controls.redoCounter, u"0");
}

// The rows follow one rule: the text is recorded as it was and as it became, but an empty text or
// one equal to the last entry adds nothing. So ab gives two entries, AB only one, and a result of
// no characters leaves just the start. HexToChar deletes the spaces before it records, which is
// why its first entry is 4142 and not the typed 41 42. Commands that end early record nothing at
// all.
const CommandCase kCommandCases[] = {
    {"UpperCaseRecordsTypedTextThenResult", commands::UpperCase, u"ab", u"AB", {u"ab", u"AB"}},
    {"EqualResultAddsOneEntry", commands::UpperCase, u"AB", u"AB", {u"AB"}},
    {"EmptyTextRecordsNothing", commands::UpperCase, u"", u"", {}},
    {"ReverseToEmptyRecordsStartOnly", commands::ReverseLines, u" \r\n\t", u"", {u" \r\n\t"}},
    {"FloatBytesOnEmptyRecordsResultOnly", commands::FloatBytes, u"", u"00000000", {u"00000000"}},
    {"RemoveBlanksOnEmptyEndsEarly", commands::RemoveBlanks, u"", u"", {}},
    {"RemoveBlanksInPlace", commands::RemoveBlanks, u"a b\tc", u"abc", {u"a b\tc", u"abc"}},
    {"RemoveLineBreaks", commands::RemoveLineBreaks, u"a\r\nb", u"ab", {u"a\r\nb", u"ab"}},
    {"SplitOnEmptyEndsEarly", [](HeadlessWindow& w) { commands::SplitIntoGroups(w, 2); }, u"", u"", {}},
    {"AsciiHexOnEmptyEndsEarly", commands::AsciiToHex, u"", u"", {}},
    {"BinToHexOnEmptyEndsEarly", commands::BinToHex, u"", u"", {}},
    {"HexToCharRecordsSpaceFreeText", commands::HexToChar, u"41 42", u"AB", {u"4142", u"AB"}},
    // Only spaces: the command ends before recording, and the control keeps showing them.
    {"HexToCharOnSpacesEndsEarly", commands::HexToChar, u"   ", u"   ", {}},
    {"HexXorOnSpacesEndsEarly", commands::HexLineXor, u"  ", u"  ", {}},
    {"HexColumnsToEmptyRecordsStartOnly", commands::HexLinesToColumns, u"ABC", u"", {u"ABC"}},
    {"ExcelSplitRecordsEvenWhenUnchanged", commands::ExcelSplit, u"abc", u"abc", {u"abc"}},
    {"ExcelSplit", commands::ExcelSplit, u"3 m", u"3| m", {u"3 m", u"3| m"}},
    {"SortLines", commands::SortLines, u"b\r\na\r\n", u"a\r\nb\r\n", {u"b\r\na\r\n", u"a\r\nb\r\n"}},
    {"SortLinesOnEmptyRecordsNothing", commands::SortLines, u"", u"", {}},
    // The tests run in the C locale: the root collation.
    {"SortLinesNatural",
     commands::SortLinesNatural,
     u"x10\r\nX2\r\nx2",
     u"x2\r\nX2\r\nx10",
     {u"x10\r\nX2\r\nx2", u"x2\r\nX2\r\nx10"}},
    {"SortLinesNumeric", commands::SortLinesNumeric, u"10\r\n9", u"9\r\n10", {u"10\r\n9", u"9\r\n10"}},
    {"ReverseLineOrder", commands::ReverseLineOrder, u"a\r\nb", u"b\r\na", {u"a\r\nb", u"b\r\na"}},
    {"UniqueLinesUnchangedAddsOneEntry", commands::UniqueLines, u"a\r\nb", u"a\r\nb", {u"a\r\nb"}},
    {"CamelCase", commands::CamelCase, u"user_name", u"userName", {u"user_name", u"userName"}},
    {"PascalCase", commands::PascalCase, u"user_name", u"UserName", {u"user_name", u"UserName"}},
    {"SnakeCase", commands::SnakeCase, u"userName", u"user_name", {u"userName", u"user_name"}},
    {"ConstantCase", commands::ConstantCase, u"userName", u"USER_NAME", {u"userName", u"USER_NAME"}},
    {"KebabCase", commands::KebabCase, u"userName", u"user-name", {u"userName", u"user-name"}},
    {"JsonFormat", commands::JsonFormat, u"[1]", u"[\r\n    1\r\n]", {u"[1]", u"[\r\n    1\r\n]"}},
    {"JsonMinify", commands::JsonMinify, u"[ 1 ]", u"[1]", {u"[ 1 ]", u"[1]"}},
    // Invalid JSON changes nothing and records nothing, not even the typed text.
    {"JsonMinifyOfInvalidRecordsNothing", commands::JsonMinify, u"[1,]", u"[1,]", {}},
    {"CharArrayOnEmpty",
     commands::ToCharArray,
     u"",
     u"char __str_Array_Varnolite[] = \"\";",
     {u"char __str_Array_Varnolite[] = \"\";"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandProtocol, testing::ValuesIn(kCommandCases),
                         [](const auto& row) { return std::string(row.param.name); });

// How each command ends, as its caller (orvitools-cli) learns it, and what the window shows then.
struct OutcomeCase {
    const char* name;
    std::function<commands::CommandResult(HeadlessWindow&)> command;
    std::u16string typed;
    workspace::Outcome outcome;
    std::u16string reasonPart;  // found in the reason
    std::u16string shown;
};

class CommandOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(CommandOutcome, TellsHowItEndedAndWhy)
{
    const OutcomeCase& c = GetParam();
    HeadlessWindow window;
    window.m_controls.edit = c.typed;
    const commands::CommandResult result = c.command(window);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_NE(result.reason.find(c.reasonPart), std::u16string::npos) << util::ToUtf8(result.reason);
    // An empty reasonPart is found in any text at position 0, so the check above says nothing for
    // the Done rows. This one closes the gap: the reason is empty for Done and filled for the
    // other outcomes.
    EXPECT_EQ(result.reason.empty(), c.outcome == workspace::Outcome::Done);
    EXPECT_EQ(window.m_controls.edit, c.shown);
}

using workspace::Outcome;
// Stopped stands for a command that had nothing to work on (empty text, only spaces, no file
// chosen), Failed for one that tried and could not deliver; in both the shown text stays as typed.
// Lines and columns count from 1: in the invalid object the second line is "a" 1}, and its fifth
// character is the 1 that stands in place of the colon.
const OutcomeCase kOutcomeCases[] = {
    {"UpperCaseDone", commands::UpperCase, u"ab", Outcome::Done, u"", u"AB"},
    {"HexXorOnSpacesStops", commands::HexLineXor, u"   ", Outcome::Stopped, u"spaces", u"   "},
    {"HexColumnsOnSpacesStops", commands::HexLinesToColumns, u" ", Outcome::Stopped, u"spaces", u" "},
    {"HexToCharOnSpacesStops", commands::HexToChar, u"  ", Outcome::Stopped, u"spaces", u"  "},
    {"AsciiHexOnEmptyStops", commands::AsciiToHex, u"", Outcome::Stopped, u"empty", u""},
    {"RemoveBlanksOnEmptyStops", commands::RemoveBlanks, u"", Outcome::Stopped, u"empty", u""},
    {"CancelledMd5Stops", commands::ShowFileMD5, u"typed", Outcome::Stopped, u"no file", u"typed"},
    {"ReplaceWithBadPatternFails", [](HeadlessWindow& w) { return commands::RegexReplaceAll(w, u"(", u"x"); }, u"typed",
     Outcome::Failed, std::u16string(commands::kBadPatternMessage), u"typed"},
    // The time budget of the engine ends this search: the window shows the bad-pattern message,
    // and the caller learns that the search was abandoned.
    {"ReplaceAbandonedFails", [](HeadlessWindow& w) { return commands::RegexReplaceAll(w, u"(x+x+)+y", u"z"); },
     std::u16string(100000, u'x') + u"!y", Outcome::Failed, u"abandoned", std::u16string(100000, u'x') + u"!y"},
    {"FindWithBadPatternFails", [](HeadlessWindow& w) { return commands::RegexFind(w, u"["); }, u"abc", Outcome::Failed,
     std::u16string(commands::kBadPatternMessage), u"abc"},
    {"FindWithoutMatchFails", [](HeadlessWindow& w) { return commands::RegexFind(w, u"x"); }, u"abc", Outcome::Failed,
     u"no match", u"abc"},
    {"FindAbandonedFails", [](HeadlessWindow& w) { return commands::RegexFind(w, u"(x+x+)+y"); },
     std::u16string(100000, u'x') + u"!y", Outcome::Failed, u"abandoned", std::u16string(100000, u'x') + u"!y"},
    {"FindDone", [](HeadlessWindow& w) { return commands::RegexFind(w, u"b"); }, u"abc", Outcome::Done, u"", u"abc"},
    {"LengthDone", commands::ShowLengthStatistics, u"abc", Outcome::Done, u"", u"abc"},
    {"JsonFormatOfInvalidFails", commands::JsonFormat, u"{\r\n\"a\" 1}", Outcome::Failed,
     u"line 2, column 5: a colon (:) was expected after the key", u"{\r\n\"a\" 1}"},
    {"JsonMinifyOfInvalidFails", commands::JsonMinify, u"[1 2]", Outcome::Failed,
     u"line 1, column 4: a comma (,) or ] was expected here", u"[1 2]"},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandOutcome, testing::ValuesIn(kOutcomeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A replace abandoned at the matching engine's limit says so, as the find bar does, instead of
// calling a good pattern wrong; a pattern that does not compile still gets the bad-pattern message.
TEST(Commands, AbandonedReplaceSaysItReachedTheLimit)
{
    HeadlessWindow window;
    // No y follows an x here, so there is no match, and (x+x+)+ can divide the run of x in
    // exponentially many ways before that is certain. This is what drives the engine to its limit.
    window.m_controls.edit = std::u16string(100000, u'x') + u"!y";
    commands::RegexReplaceAll(window, u"(x+x+)+y", u"z");
    commands::RegexReplaceAll(window, u"(", u"z");
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 2u);
    EXPECT_EQ(window.m_dialogs.m_messages[0], commands::kAbandonedReplaceMessage);
    EXPECT_EQ(window.m_dialogs.m_messages[1], commands::kBadPatternMessage);
}

// The splitter's button on long numbers: the path that ships takes one pass, so these finish at
// once; a search per start position inside a trailing number would run out of its time budget
// and leave the text unsplit.
TEST(Commands, ExcelSplitOnLongNumbers)
{
    const std::u16string digits(1000000, u'9');
    std::u16string numbers;  // the numbers 1 to 200000 written one after the other
    for (int i = 1; i <= 200000; ++i)
        for (const char c : std::to_string(i))
            numbers += static_cast<char16_t>(c);
    // A bar goes between a number and what follows it; a number that ends the text gets none. In 3
    // m 999 only the 3 gets one, and two of the rows come back as they were.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {digits + u" kg", digits + u"| kg"},
        {digits, digits},
        {u"x" + digits, u"x" + digits},
        {numbers + u"x", numbers + u"|x"},
        {u"3 m " + digits, u"3| m " + digits},
        {u"3 m " + std::u16string(300000, u'1'), u"3| m " + std::u16string(300000, u'1')},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.size());
        HeadlessWindow window;
        window.m_controls.edit = text;
        EXPECT_EQ(commands::ExcelSplit(window).outcome, workspace::Outcome::Done);
        // A plain comparison under EXPECT_TRUE: EXPECT_EQ would print both texts on failure, and
        // some have more than a million characters.
        EXPECT_TRUE(window.m_controls.edit == expected);
    }
}

// The splitter's button gives what RegexReplace gives with the page's fixed pattern and format.
TEST(Commands, ExcelSplitButtonIsTheFixedPatternsReplace)
{
    // A fixed seed makes each run draw the same texts, so the round number in a failure message is
    // enough to find the case again.
    std::mt19937 random(4);
    // The period stands twice among the 18 characters and is drawn twice as often as the others,
    // which makes decimal numbers and stray periods more frequent.
    const std::u16string alphabet = u"0123456789..ab \r\n元";
    for (int round = 0; round < 2000; ++round) {
        std::u16string text(random() % 24, u' ');
        for (char16_t& c : text)
            c = alphabet[random() % alphabet.size()];
        std::u16string reference;
        ASSERT_TRUE(ops::RegexReplace(text, ops::kExcelSplitPattern, ops::kExcelSplitFormat, reference));
        HeadlessWindow window;
        window.m_controls.edit = text;
        ASSERT_EQ(commands::ExcelSplit(window).outcome, workspace::Outcome::Done);
        ASSERT_EQ(window.m_controls.edit, reference) << "round " << round;
    }
}

TEST(Commands, UndoAfterOperationReturnsToTypedText)
{
    HeadlessWindow window;
    window.m_workspace.EditActiveText() = u"saved";
    window.PushUndoStep();
    window.UpdateData(false);
    // Typing changes only the control. The command pulls the text, records it as typed, then
    // records TYPED: three entries with saved, and the first undo step comes back to text that was
    // unrecorded until the click.
    window.m_controls.edit = u"typed";
    commands::SwapCase(window);
    EXPECT_EQ(window.m_controls.edit, u"TYPED");
    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, u"typed");
    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, u"saved");
    // Two undo steps moved TYPED and typed to the redo list; saved stays as the last undo entry,
    // because it is the text on show.
    EXPECT_EQ(window.m_controls.undoCounter, u"1");
    EXPECT_EQ(window.m_controls.redoCounter, u"2");
}

TEST(Commands, WordWrapOperatesOnWrapBuffer)
{
    HeadlessWindow window;
    window.m_controls.wordWrapChecked = true;
    // The check box is pulled into the fields before the mode is switched, so both agree. From
    // then on the command reads and writes wrapEdit, and edit stays empty.
    window.UpdateData(true);
    window.SetWordWrap(true);
    window.m_controls.wrapEdit = u"abc";
    commands::UpperCase(window);
    EXPECT_EQ(window.m_controls.wrapEdit, u"ABC");
    EXPECT_EQ(window.m_controls.edit, u"");
    EXPECT_EQ(window.m_workspace.m_undoList, (History{u"abc", u"ABC"}));
}

TEST(Commands, LengthReportsWithoutRecording)
{
    HeadlessWindow window;
    window.m_controls.edit = u"中a\r\n";
    commands::ShowLengthStatistics(window);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
    // The text has four UTF-16 units, and five bytes when 中 takes two as in code page 936. The
    // colon and the tab in the searched text keep 4 from matching inside a longer number.
    EXPECT_NE(window.m_dialogs.m_messages[0].find(u"十进制：4\t"), std::u16string::npos);
    EXPECT_NE(window.m_dialogs.m_messages[0].find(u"十进制：5\t"), std::u16string::npos);
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
    EXPECT_EQ(window.m_controls.edit, u"中a\r\n");
}

TEST(Commands, BadPatternShowsMessageAndRecordsNothing)
{
    HeadlessWindow window;
    window.m_controls.edit = u"typed";
    commands::RegexReplaceAll(window, u"(", u"x");
    EXPECT_EQ(window.m_dialogs.m_messages, History{std::u16string(commands::kBadPatternMessage)});
    EXPECT_EQ(window.m_controls.edit, u"typed");
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
    EXPECT_EQ(window.m_controls.undoCounter, u"0");
}

// The window says where invalid JSON goes wrong, as its status line counts lines and columns.
TEST(Commands, InvalidJsonSaysWhere)
{
    HeadlessWindow window;
    window.m_controls.edit = u"{\r\n  \"a\": [1, 2,]\r\n}";
    const commands::CommandResult result = commands::JsonFormat(window);
    EXPECT_EQ(window.m_dialogs.m_messages, History{u"第 2 行第 13 列：最后一项的后面不能有逗号"});
    EXPECT_EQ(result.summary, u"JSON 有误（第 2 行第 13 列）");
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
}

TEST(Commands, ReplaceWithNoMatchStillRecords)
{
    HeadlessWindow window;
    window.m_controls.edit = u"abc";
    commands::RegexReplaceAll(window, u"x", u"y");
    // Finding nothing counts as success, unlike a bad pattern: the typed text is recorded as the
    // start, and the equal result adds no second entry.
    EXPECT_EQ(window.m_workspace.m_undoList, History{u"abc"});
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
}

TEST(Commands, FindStepsThroughMatchesAndBeepsAtTheEnd)
{
    HeadlessWindow window;
    window.m_controls.edit = u"ab\r\nab";
    // The line break takes units 2 and 3, so the second ab starts at 4. It ends where the text
    // ends, and the third search starts again from the top without a beep.
    const std::vector<std::pair<std::size_t, std::size_t>> steps = {{0, 2}, {4, 6}, {0, 2}};
    for (const auto& [start, end] : steps) {
        commands::RegexFind(window, u"ab");
        EXPECT_EQ(window.m_edit.m_start, start);
        EXPECT_EQ(window.m_edit.m_end, end);
    }
    EXPECT_EQ(window.m_dialogs.m_beeps, 0);

    // With ! behind it the last match no longer reaches the end of the text, and that makes the
    // difference: the first search selects 4 to 6, the second finds nothing from 6 on, so it beeps
    // instead of going straight to the top.
    window.m_controls.edit = u"ab\r\nab!";
    window.m_edit.m_start = window.m_edit.m_end = 4;
    commands::RegexFind(window, u"ab");
    commands::RegexFind(window, u"ab");  // nothing after the last match: beep, caret to 0
    EXPECT_EQ(window.m_dialogs.m_beeps, 1);
    EXPECT_EQ(window.m_edit.m_start, 0u);
    EXPECT_EQ(window.m_edit.m_end, 0u);
    EXPECT_TRUE(window.m_edit.m_focused);
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
}

class CommandsWithFiles : public testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return *util::FromUtf8((m_dir / name).string()); }

    TempDir m_dir;
};

TEST_F(CommandsWithFiles, CancelledFileDialogChangesNothing)
{
    HeadlessWindow window;
    window.m_controls.edit = u"typed";
    // No answer has been queued for the file dialog, which the window takes as a cancel.
    commands::ShowFileMD5(window);
    commands::BinToCHeader(window);
    EXPECT_EQ(window.m_controls.edit, u"typed");
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
}

TEST_F(CommandsWithFiles, FileMD5WritesDigestAndPath)
{
    std::ofstream(m_dir / "empty.bin").close();
    HeadlessWindow window;
    window.m_controls.edit = u"typed";
    window.m_dialogs.m_openFileAnswers = {Path("empty.bin")};
    commands::ShowFileMD5(window);
    EXPECT_EQ(window.m_controls.edit, u"MD5：d41d8cd98f00b204e9800998ecf8427e\r\n\r\n文件名：" + Path("empty.bin"));
    window.OnUndo();
    EXPECT_EQ(window.m_controls.edit, u"typed");
}

TEST_F(CommandsWithFiles, HeaderFailureIsReportedAndRecordsNothing)
{
    HeadlessWindow window;
    window.m_controls.edit = u"typed";
    window.m_dialogs.m_openFileAnswers = {Path("missing.bin")};
    commands::BinToCHeader(window);
    ASSERT_EQ(window.m_dialogs.m_messages.size(), 1u);
    // The failure is about the input, and names it.
    EXPECT_EQ(window.m_dialogs.m_messages[0], u"生成C语言数组头文件 - 失败\r\n\r\n文件名：" + Path("missing.bin") +
                                                  u"\r\n原因：No such file or directory");
    EXPECT_EQ(window.m_controls.edit, u"typed");
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing.bin.h"));
}

TEST_F(CommandsWithFiles, HeaderSuccessNamesTheHeader)
{
    // The unnamed stream is destroyed at the end of this statement, so the three bytes are written
    // out and the file closed before the command reads it.
    std::ofstream(m_dir / "data.bin", std::ios::binary) << "abc";
    HeadlessWindow window;
    window.m_dialogs.m_openFileAnswers = {Path("data.bin")};
    commands::BinToCHeader(window);
    EXPECT_EQ(window.m_controls.edit, u"生成C语言数组头文件 - 成功\r\n\r\n文件名：" + Path("data.bin") + u".h");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "data.bin.h"));
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
}

TEST(Commands, HeaderGuidIsEachTimeANewStep)
{
    HeadlessWindow window;
    commands::MakeHeaderGuid(window);
    const std::u16string first = window.m_controls.edit;
    commands::MakeHeaderGuid(window);
    // 38 is the length of a GUID in braces: 32 hex digits, 4 hyphens and the 2 braces.
    EXPECT_EQ(first.size(), 38u);
    EXPECT_NE(window.m_controls.edit, first);
    // Two entries, not three: the window began empty, so the first run has no start to record, and
    // the second run's start is already the last entry.
    EXPECT_EQ(window.m_workspace.m_undoList, (History{first, window.m_controls.edit}));
}

// ---- running out of memory ------------------------------------------------------------------

// A window whose memory runs out once, at a chosen place: in the computing step, at the Nth
// recording of an undo step (after the entry is appended, so it must be taken back), while the
// controls are pushed (after the edit control already shows the new text) or while they are
// pulled (after the text field took the control's text).
class FailingWindow : public HeadlessWindow {
public:
    enum class Where { Compute, Record, Push, Pull };

    // Call it after the window is prepared, since the preparing commands record, push and pull too
    // and would use up the failure. The recording number counts from 1 and matters for
    // Where::Record alone.
    void FailAt(Where where, int recording = 1)
    {
        m_where = where;
        m_recording = recording;
        m_armed = true;
    }
    bool Fired() const { return m_fired; }
    // For a computing step of the test's own.
    void ComputeStep()
    {
        if (Due(Where::Compute))
            Fail();
    }

    void PushUndoStep() override
    {
        // The base class runs first, so the failure strikes with the step already recorded. With
        // m_recording 2 the first call counts down to 1 and passes, the second reaches 0 and
        // throws. It counts calls, whether or not an entry was added.
        HeadlessWindow::PushUndoStep();
        if (m_armed && m_where == Where::Record && --m_recording == 0)
            Fail();
    }
    void UpdateData(bool pull) override
    {
        // Stops halfway: the edit control has the new text while the counters and other controls
        // still hold the old values, so recovery has to put back the control as well as the
        // fields.
        if (!pull && Due(Where::Push)) {
            m_controls.edit = m_workspace.m_text;
            Fail();
        }
        if (pull && Due(Where::Pull)) {
            m_workspace.m_text = m_controls.edit;
            Fail();
        }
        HeadlessWindow::UpdateData(pull);
    }

private:
    bool Due(Where where) const { return m_armed && m_where == where; }
    void Fail()
    {
        // Disarmed before the throw, so that recovery can push the controls without running into a
        // second failure, and the same window works again for the next click.
        m_armed = false;
        m_fired = true;
        throw std::bad_alloc();
    }

    Where m_where = Where::Compute;
    int m_recording = 0;
    bool m_armed = false;
    bool m_fired = false;
};

using Where = FailingWindow::Where;

struct OutOfMemoryCase {
    const char* name;
    std::function<void(FailingWindow&)> click;
    Where where;
    int recording = 1;
};

class OutOfMemory : public testing::TestWithParam<OutOfMemoryCase> {
protected:
    // A history with both lists in use and typed text not yet recorded.
    static void Prepare(FailingWindow& window)
    {
        // UpperCase leaves one and ONE on the undo list, OnUndo moves ONE to the redo list, and 41
        // 42 then stands only in the control. That text has spaces to delete, hex digits to decode
        // and a 4 to find or replace.
        window.m_controls.edit = u"one";
        commands::UpperCase(window);
        window.OnUndo();
        window.m_controls.edit = u"41 42";
    }
};

// A copy of what the user can see or step to, taken by value so that later clicks can't change it.
// It leaves out the workspace's own text fields and counts, which a test compares itself where it
// needs them.
struct Seen {
    workspace::HeadlessControls controls;
    History undo;
    History redo;
    std::size_t selectionStart;
    std::size_t selectionEnd;

    explicit Seen(const HeadlessWindow& w)
        : controls(w.m_controls), undo(w.m_workspace.m_undoList.begin(), w.m_workspace.m_undoList.end()),
          redo(w.m_workspace.m_redoList.begin(), w.m_workspace.m_redoList.end()), selectionStart(w.m_edit.m_start),
          selectionEnd(w.m_edit.m_end)
    {}
    void ExpectEqual(const Seen& other) const
    {
        EXPECT_EQ(controls.edit, other.controls.edit);
        EXPECT_EQ(controls.wrapEdit, other.controls.wrapEdit);
        EXPECT_EQ(controls.undoCounter, other.controls.undoCounter);
        EXPECT_EQ(controls.redoCounter, other.controls.redoCounter);
        EXPECT_EQ(controls.wordWrapChecked, other.controls.wordWrapChecked);
        EXPECT_EQ(undo, other.undo);
        EXPECT_EQ(redo, other.redo);
        EXPECT_EQ(selectionStart, other.selectionStart);
        EXPECT_EQ(selectionEnd, other.selectionEnd);
    }
};

TEST_P(OutOfMemory, LeavesEverythingAsBeforeAndSaysSo)
{
    const OutOfMemoryCase& c = GetParam();
    FailingWindow window;
    Prepare(window);
    // Taken after Prepare and before the failure is armed: this is the state that recovery must
    // restore, unrecorded text included.
    const Seen before(window);
    const std::size_t messagesBefore = window.m_dialogs.m_messages.size();

    window.FailAt(c.where, c.recording);
    c.click(window);
    ASSERT_TRUE(window.Fired());
    Seen(window).ExpectEqual(before);
    // The counts are stored beside the lists, so taking back an entry must put both right.
    EXPECT_EQ(window.m_workspace.m_undoCount, static_cast<std::int32_t>(before.undo.size()));
    EXPECT_EQ(window.m_workspace.m_redoCount, static_cast<std::int32_t>(before.redo.size()));
    ASSERT_EQ(window.m_dialogs.m_messages.size(), messagesBefore + 1);
    EXPECT_EQ(window.m_dialogs.m_messages.back(), workspace::kOutOfMemoryMessage);

    // The same click once memory is there again gives what it gives in a window that never ran out.
    FailingWindow reference;
    // Prepared alike but never armed. Equality with it shows that the failed click left nothing
    // behind, such as a wrong count or a stale field, that changes the next one.
    Prepare(reference);
    c.click(reference);
    c.click(window);
    Seen(window).ExpectEqual(Seen(reference));
    // The extra message is the one about memory. For ShowLengthStatistics the sum is 0 + 1 + 1 =
    // 2, since the click that succeeds shows its report.
    EXPECT_EQ(window.m_dialogs.m_messages.size(), messagesBefore + 1 + reference.m_dialogs.m_messages.size());
}

void UpperCaseComputed(FailingWindow& window)
{
    // UpperCase put together by hand on RunCommand, because the failure has to come inside the
    // computing step, before there is a result; the overrides of PushUndoStep and UpdateData don't
    // reach that place.
    workspace::RunCommand(window, workspace::Variant::Full,
                          [&window](std::u16string_view text) -> std::optional<std::u16string> {
                              window.ComputeStep();
                              return ops::UpperCase(text);
                          });
}

void ClearUndoAnswered(FailingWindow& window)
{
    window.m_dialogs.m_yesNoAnswers = {true};
    window.OnClearUndo();
}

void ClearRedoAnswered(FailingWindow& window)
{
    window.m_dialogs.m_yesNoAnswers = {true};
    window.OnClearRedo();
}

// For Where::Record, 1 is the recording of the start and 2 that of the result. The rows for
// commands that first delete spaces or edit in place fail at 2 or at the push, when the field no
// longer holds the typed text, yet the control must show it again.
const OutOfMemoryCase kOutOfMemoryCases[] = {
    {"ComputingStep", UpperCaseComputed, Where::Compute},
    {"RecordingTheStart", commands::UpperCase, Where::Record, 1},
    {"RecordingTheResult", commands::UpperCase, Where::Record, 2},
    {"PushingTheControls", commands::UpperCase, Where::Push},
    {"PullingTheControls", commands::UpperCase, Where::Pull},
    {"SpacesDeletedThenResultFails", commands::HexToChar, Where::Record, 2},
    {"SpacesDeletedThenPushFails", commands::HexToChar, Where::Push},
    {"InPlaceEditThenResultFails", commands::RemoveBlanks, Where::Record, 2},
    {"RecordAfterComputeStartFails", commands::ExcelSplit, Where::Record, 1},
    {"ReplaceThenPushFails", [](FailingWindow& w) { commands::RegexReplaceAll(w, u"4", u"x"); }, Where::Push},
    {"UndoThenPushFails", [](FailingWindow& w) { w.OnUndo(); }, Where::Push},
    {"RedoThenPushFails", [](FailingWindow& w) { w.OnRedo(); }, Where::Push},
    {"UndoPullFails", [](FailingWindow& w) { w.OnUndo(); }, Where::Pull},
    {"LengthPullFails", commands::ShowLengthStatistics, Where::Pull},
    {"FindPullFails", [](FailingWindow& w) { commands::RegexFind(w, u"4"); }, Where::Pull},
};

// The clears need no memory: they work even when pulling the text could not get any, and keep
// the typed text.
TEST(Commands, ClearsWorkWhenMemoryHasRunOut)
{
    FailingWindow window;
    window.m_controls.edit = u"one";
    commands::UpperCase(window);
    window.OnUndo();
    window.m_controls.edit = u"typed";
    // Armed for the next pull and left so: a clear that called UpdateData(true) would fire it. The
    // typed text lives only in the control at this point, and both clears must leave it there.
    window.FailAt(Where::Pull);
    ClearUndoAnswered(window);
    ClearRedoAnswered(window);
    EXPECT_FALSE(window.Fired());
    EXPECT_TRUE(window.m_workspace.m_undoList.empty());
    EXPECT_TRUE(window.m_workspace.m_redoList.empty());
    EXPECT_EQ(window.m_controls.undoCounter, u"0");
    EXPECT_EQ(window.m_controls.redoCounter, u"0");
    EXPECT_EQ(window.m_controls.edit, u"typed");
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, OutOfMemory, testing::ValuesIn(kOutOfMemoryCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Cancelled through the work bound to the thread (the window's Cancel), a command lets
// util::Cancelled through to its caller and leaves the text, both lists, both counters, the
// controls and the folder as they were, with nothing said.
struct CancelCase {
    const char* name;
    std::function<void(HeadlessWindow&)> click;
};

// CommandsWithFiles already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CancelledCommand : public CommandsWithFiles, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledCommand, LeavesEverythingAsBefore)
{
    const CancelCase& c = GetParam();
    // Big enough for the work to pass a check; spaces for the commands that delete them first.
    std::u16string typed;
    // Each line has 19 units, so the loop stops after 55,189 lines at 1,048,591 units.
    while (typed.size() < (std::size_t{1} << 20))
        typed += u"41 42 4A 2E 33 5F\r\n";
    const std::string bytes(std::size_t{3} << 20, 'x');
    TempDir::Write(m_dir / "input.bin", bytes);

    HeadlessWindow window;
    window.m_controls.edit = u"one";
    commands::UpperCase(window);
    window.OnUndo();
    window.m_controls.edit = typed;
    // Without this pull the command's own pull would change m_text from one to the typed text, and
    // the comparison with fields could take that for a leftover.
    window.UpdateData(true);  // the fields hold what the controls show
    window.m_dialogs.m_openFileAnswers = {Path("input.bin")};
    const Seen before(window);
    const workspace::Workspace fields = window.m_workspace;

    util::WorkProgress work;
    // Cancelled before the click and not from another thread, so the work meets the request at its
    // first check and the outcome doesn't depend on timing.
    work.Cancel();
    {
        const util::ScopedProgress bound(work);
        EXPECT_THROW(c.click(window), util::Cancelled);
    }
    Seen(window).ExpectEqual(before);
    EXPECT_EQ(window.m_workspace.m_text, fields.m_text);
    EXPECT_EQ(window.m_workspace.m_wrapText, fields.m_wrapText);
    EXPECT_EQ(window.m_workspace.m_undoCount, fields.m_undoCount);
    EXPECT_EQ(window.m_workspace.m_redoCount, fields.m_redoCount);
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
    EXPECT_EQ(window.m_dialogs.m_beeps, 0);
    EXPECT_EQ(TempDir::Read(m_dir / "input.bin"), bytes);
    // A default-made directory_iterator is the end, so the distance is the number of entries:
    // input.bin and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1);  // no header, no temporary
}

// Only the rows that ask for a file use the queued answer. RegexFind looks for q, which the text
// doesn't contain, so no early match can end the search before a check.
const CancelCase kCancelCases[] = {
    {"UpperCase", commands::UpperCase},
    {"SplitIntoGroups", [](HeadlessWindow& w) { commands::SplitIntoGroups(w, 2); }},
    {"AsciiToHex", commands::AsciiToHex},
    {"RemoveBlanksInPlace", commands::RemoveBlanks},
    {"HexToCharAfterDeletingSpaces", commands::HexToChar},
    {"HexLinesToColumns", commands::HexLinesToColumns},
    {"ExcelSplitRecordsAfterComputing", commands::ExcelSplit},
    {"RegexReplaceAll", [](HeadlessWindow& w) { commands::RegexReplaceAll(w, u"4", u"x"); }},
    {"RegexFind", [](HeadlessWindow& w) { commands::RegexFind(w, u"q"); }},
    {"LengthStatisticsReport", commands::ShowLengthStatistics},
    {"FileMD5", commands::ShowFileMD5},
    {"BinToCHeader", commands::BinToCHeader},
    {"JavaString", commands::ToJavaString},
};

INSTANTIATE_TEST_SUITE_P(Commands, CancelledCommand, testing::ValuesIn(kCancelCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
