// The workspace's history: the push rule, undo, redo, the clears, the word-wrap switch and the
// memory budget, driven through a window without widgets so that typing can be played between
// the steps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

#include "tests/support/HeadlessWindow.h"
#include "workspace/Protocol.h"

namespace {

using workspace::HeadlessWindow;

// The state compared after a step. Both lists run from the oldest entry to the most recently
// added, so the back of undo is the latest recorded text and the back of redo is what the next
// redo brings back.
struct Expected {
    std::vector<std::u16string> undo;
    std::vector<std::u16string> redo;
    std::u16string shown;
};

void ExpectState(const HeadlessWindow& window, const Expected& expected)
{
    const auto& w = window.m_workspace;
    EXPECT_EQ(w.m_undoList, expected.undo);
    EXPECT_EQ(w.m_redoList, expected.redo);
    EXPECT_EQ(window.m_controls.edit, expected.shown);
    // The expected counter is one character, '0' plus the size, so this helper fits lists of at
    // most nine entries.
    EXPECT_EQ(window.m_controls.undoCounter, std::u16string(1, static_cast<char16_t>(u'0' + expected.undo.size())));
    EXPECT_EQ(window.m_controls.redoCounter, std::u16string(1, static_cast<char16_t>(u'0' + expected.redo.size())));
}

// A page operation that turns the text into `result` through the full protocol.
void Operation(HeadlessWindow& window, const std::u16string& result)
{
    // Pulling first brings typed text from the control into the workspace, where the first push
    // records it before the result replaces it; the second push records the result, and the final
    // call writes text and counters out. Without the first push, typing that no step had recorded
    // would be lost.
    window.UpdateData(true);
    window.PushUndoStep();
    window.m_workspace.EditActiveText() = result;
    window.PushUndoStep();
    window.UpdateData(false);
}

TEST(Workspace, NineStepHistoryExample)
{
    HeadlessWindow window;
    window.m_workspace.EditActiveText() = u"X";
    window.PushUndoStep();
    window.UpdateData(false);
    ExpectState(window, {{u"X"}, {}, u"X"});

    Operation(window, u"Y");
    ExpectState(window, {{u"X", u"Y"}, {}, u"Y"});

    window.m_controls.edit = u"Z";  // typed, not recorded
    ExpectState(window, {{u"X", u"Y"}, {}, u"Z"});

    // Undo first records the typed Z, making X, Y, Z, then moves Z to the redo list and shows Y.
    window.OnUndo();
    ExpectState(window, {{u"X", u"Y"}, {u"Z"}, u"Y"});
    window.OnUndo();
    ExpectState(window, {{u"X"}, {u"Z", u"Y"}, u"X"});
    // One entry is left and it is the text on show, so there is nothing earlier to go to.
    window.OnUndo();
    ExpectState(window, {{u"X"}, {u"Z", u"Y"}, u"X"});
    window.OnRedo();
    ExpectState(window, {{u"X", u"Y"}, {u"Z"}, u"Y"});
    window.OnRedo();
    ExpectState(window, {{u"X", u"Y", u"Z"}, {}, u"Z"});
    window.OnRedo();
    ExpectState(window, {{u"X", u"Y", u"Z"}, {}, u"Z"});
}

TEST(Workspace, PushRuleSkipsEmptyAndRepeatedText)
{
    HeadlessWindow window;
    window.PushUndoStep();
    ExpectState(window, {{}, {}, u""});
    window.m_workspace.EditActiveText() = u"a";
    window.PushUndoStep();
    window.PushUndoStep();
    window.UpdateData(false);
    ExpectState(window, {{u"a"}, {}, u"a"});
}

TEST(Workspace, UndoOnFreshStartRecordsTypedTextOnly)
{
    HeadlessWindow window;
    window.OnUndo();
    window.OnRedo();
    ExpectState(window, {{}, {}, u""});
    window.m_controls.edit = u"typed";
    // The typed text becomes the sole entry; with nothing before it, it stays shown and the redo
    // list stays empty.
    window.OnUndo();
    ExpectState(window, {{u"typed"}, {}, u"typed"});
}

TEST(Workspace, TypingAfterUndoThenRedoKeepsTypedTextReachable)
{
    HeadlessWindow window;
    Operation(window, u"A");
    Operation(window, u"B");
    window.OnUndo();
    ExpectState(window, {{u"A"}, {u"B"}, u"A"});
    window.m_controls.edit = u"typed";
    // Redo also records typing before it moves B, so the typed text lands between A and B and the
    // next undo reaches it.
    window.OnRedo();
    ExpectState(window, {{u"A", u"typed", u"B"}, {}, u"B"});
    window.OnUndo();
    ExpectState(window, {{u"A", u"typed"}, {u"B"}, u"typed"});
}

TEST(Workspace, RedoMayLeaveTwoEqualEntries)
{
    HeadlessWindow window;
    Operation(window, u"A");
    Operation(window, u"B");
    window.OnUndo();
    window.m_controls.edit = u"B";  // the user types exactly the undone text
    // The typed B differs from the last entry, A, and is recorded; the B from the redo list is
    // then appended without that comparison.
    window.OnRedo();
    ExpectState(window, {{u"A", u"B", u"B"}, {}, u"B"});
    window.OnUndo();
    ExpectState(window, {{u"A", u"B"}, {u"B"}, u"B"});
}

TEST(Workspace, NewOperationAfterUndoKeepsRedoList)
{
    HeadlessWindow window;
    Operation(window, u"A");
    Operation(window, u"B");
    window.OnUndo();
    // The new result leaves the redo list alone, so B can still be brought back and then follows
    // C, though it was made earlier.
    Operation(window, u"C");
    ExpectState(window, {{u"A", u"C"}, {u"B"}, u"C"});
    window.OnRedo();
    ExpectState(window, {{u"A", u"C", u"B"}, {}, u"B"});
}

TEST(Workspace, EmptiedWorkspaceIsNotRecordedByUndo)
{
    HeadlessWindow window;
    Operation(window, u"A");
    Operation(window, u"B");
    window.m_controls.edit.clear();
    // Empty text is not recorded, so the undo moves B itself to the redo list instead of a blank
    // step.
    window.OnUndo();
    ExpectState(window, {{u"A"}, {u"B"}, u"A"});
    window.OnRedo();
    ExpectState(window, {{u"A", u"B"}, {}, u"B"});
}

TEST(Workspace, ClearsAskFirstAndOnlyWhenNotEmpty)
{
    HeadlessWindow window;
    window.OnClearUndo();
    window.OnClearRedo();
    EXPECT_TRUE(window.m_dialogs.m_questions.empty());

    Operation(window, u"A");
    Operation(window, u"B");
    window.OnUndo();

    // A refusal must leave both lists as they were; the answer set here is the one the next
    // question receives.
    window.m_dialogs.m_yesNoAnswers = {false};
    window.OnClearUndo();
    ExpectState(window, {{u"A"}, {u"B"}, u"A"});
    ASSERT_EQ(window.m_dialogs.m_questions.size(), 1u);
    EXPECT_EQ(window.m_dialogs.m_questions.back(), u"确定要清空 [撤销缓冲区] 吗 ？");

    window.m_dialogs.m_yesNoAnswers = {true};
    window.OnClearUndo();
    // Clearing drops the recorded steps but not the text on show.
    ExpectState(window, {{}, {u"B"}, u"A"});

    window.m_dialogs.m_yesNoAnswers = {true};
    window.OnClearRedo();
    EXPECT_EQ(window.m_dialogs.m_questions.back(), u"确定要清空 [恢复缓冲区] 吗 ？");
    ExpectState(window, {{}, {}, u"A"});

    // The next undo records the shown text and finds nothing earlier.
    window.OnUndo();
    ExpectState(window, {{u"A"}, {}, u"A"});
}

TEST(Workspace, WordWrapMovesTypedTextWithoutRecording)
{
    HeadlessWindow window;
    Operation(window, u"A");
    window.m_controls.edit = u"typed";
    window.m_controls.wordWrapChecked = true;  // the check box handler pulls, then switches
    // SetWordWrap is passed the member that this pull fills from the check box, so the pull must
    // come first; it also fetches the typed text, which then moves to the other control.
    window.UpdateData(true);
    window.SetWordWrap(window.m_workspace.m_wordWrap);
    EXPECT_TRUE(window.m_controls.wrapEditVisible);
    EXPECT_EQ(window.m_controls.wrapEdit, u"typed");
    EXPECT_EQ(window.m_controls.edit, u"");
    EXPECT_EQ(window.m_workspace.m_undoList, std::vector<std::u16string>{u"A"});

    window.m_controls.wordWrapChecked = false;
    window.UpdateData(true);
    window.SetWordWrap(window.m_workspace.m_wordWrap);
    EXPECT_FALSE(window.m_controls.wrapEditVisible);
    EXPECT_EQ(window.m_controls.edit, u"typed");
    EXPECT_EQ(window.m_controls.wrapEdit, u"");
    EXPECT_EQ(window.m_controls.undoCounter, u"1");
}

// ---- the history's memory budget ------------------------------------------------------------

enum class Action { Start, Type, Run, Undo, Redo };

struct BudgetStep {
    Action action;
    std::u16string text;  // the saved text (Start), the typed text (Type) or the result (Run)
    Expected expected;
};

struct BudgetCase {
    const char* name;
    std::size_t budget;  // bytes; every text of four units takes 8
    std::vector<BudgetStep> steps;
};

class HistoryBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(HistoryBudget, DropsOldestStepsAndCountsTheLists)
{
    const BudgetCase& c = GetParam();
    HeadlessWindow window;
    window.m_workspace.SetHistoryBudget(c.budget);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const BudgetStep& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        switch (step.action) {
        case Action::Start:
            window.m_controls.edit = step.text;
            window.OnUndo();  // records the text, as start-up records the saved one
            break;
        // Just the control changes here; the text enters the history with the next undo, redo or
        // command.
        case Action::Type: window.m_controls.edit = step.text; break;
        case Action::Run:
            // The operation ignores its input and returns the row's text, so the outcome depends
            // on the table alone.
            workspace::RunCommand(window, workspace::Variant::Full,
                                  [&step](std::u16string_view) -> std::optional<std::u16string> { return step.text; });
            break;
        case Action::Undo: window.OnUndo(); break;
        case Action::Redo: window.OnRedo(); break;
        }
        ExpectState(window, step.expected);
        // The limit is the budget or, if larger, the size of the newest undo entry: with a budget
        // of 4, BBBB at 8 bytes is still allowed, but nothing beside it.
        EXPECT_LE(window.m_workspace.HistoryBytes(),
                  std::max(c.budget, window.m_workspace.m_undoList.empty()
                                         ? std::size_t{0}
                                         : window.m_workspace.m_undoList.back().size() * sizeof(char16_t)));
    }
    EXPECT_TRUE(window.m_dialogs.m_messages.empty());
}

// Defined ahead of the table because these globals are initialized in order of definition, and the
// table copies the strings.
const std::u16string A = u"AAAA", B = u"BBBB", C = u"CCCC", D = u"DDDD", E = u"EEEE";
const std::u16string F = u"FFFFFFFF";  // 16 bytes

// At 24 bytes three short texts fit, so D pushes out A, while an undo moves an entry between the
// lists and frees nothing. In the 16-byte case, undo after typing C records it (A, B, C: 24
// bytes), moves C to redo and drops A, leaving B and C. With 4 bytes each new text displaces the
// one before, and the redo records C and then finds its list empty.
const BudgetCase kBudgetCases[] = {
    {"OldestUndoStepsGoFirst",
     24,
     {{Action::Start, A, {{A}, {}, A}},
      {Action::Run, B, {{A, B}, {}, B}},
      {Action::Run, C, {{A, B, C}, {}, C}},
      {Action::Run, D, {{B, C, D}, {}, D}},
      {Action::Undo, {}, {{B, C}, {D}, C}},
      {Action::Undo, {}, {{B}, {D, C}, B}},
      {Action::Undo, {}, {{B}, {D, C}, B}}}},
    {"RedoStepsFurthestFromThePresentGoNext",
     24,
     {{Action::Start, A, {{A}, {}, A}},
      {Action::Run, B, {{A, B}, {}, B}},
      {Action::Run, C, {{A, B, C}, {}, C}},
      {Action::Undo, {}, {{A, B}, {C}, B}},
      {Action::Undo, {}, {{A}, {C, B}, A}},
      {Action::Type, E, {{A}, {C, B}, E}},
      // E and F recorded: 48 bytes; A and E go, then C, the redo step furthest from the present.
      {Action::Run, F, {{F}, {B}, F}},
      {Action::Redo, {}, {{F, B}, {}, B}},
      {Action::Undo, {}, {{F}, {B}, F}}}},
    {"NewestStepStaysEvenAloneOverBudget",
     4,
     {{Action::Start, A, {{A}, {}, A}},
      {Action::Run, B, {{B}, {}, B}},
      {Action::Undo, {}, {{B}, {}, B}},
      {Action::Type, C, {{B}, {}, C}},
      {Action::Redo, {}, {{C}, {}, C}}}},
    {"UndoOfTypedTextTrimsAfterItsMove",
     16,
     {{Action::Start, A, {{A}, {}, A}},
      {Action::Run, B, {{A, B}, {}, B}},
      {Action::Type, C, {{A, B}, {}, C}},
      {Action::Undo, {}, {{B}, {C}, B}},
      {Action::Redo, {}, {{B, C}, {}, C}}}},
    {"WithinBudgetNothingIsDropped",
     1000,
     {{Action::Start, A, {{A}, {}, A}},
      {Action::Run, B, {{A, B}, {}, B}},
      {Action::Run, C, {{A, B, C}, {}, C}},
      {Action::Undo, {}, {{A, B}, {C}, B}},
      {Action::Run, D, {{A, B, D}, {C}, D}}}},
};

// The case's name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Workspace, HistoryBudget, testing::ValuesIn(kBudgetCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Workspace, DefaultBudgetIsAQuarterOfMemoryAtMost)
{
    const std::size_t memory =
        static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::size_t>(::sysconf(_SC_PAGE_SIZE));
    // No budget was set on this fresh workspace, so this reads the default.
    const std::size_t budget = workspace::Workspace().HistoryBudget();
    EXPECT_GT(budget, 0u);
    EXPECT_LE(budget, memory / 4);
}

}  // namespace
