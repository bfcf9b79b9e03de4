// The edit control's own undo and redo: which edits run together into one step (a run of typing
// at one place, a run of Backspace or Delete), which start a step of their own (typing
// elsewhere, a paste, a deleted selection, anything after an undo or redo), and the text and
// selection after every edit, undo and redo, with the number of steps on either side and the
// change that each undo and redo reports.

#include "editor/EditHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "editor/EditBuffer.h"

namespace {

using editor::EditKind;

enum class Act { Select, Type, Paste, Backspace, Delete, Undo, Redo };

// The text and selection of a control, edited the way the control's keys and commands edit it:
// typing and pasting replace the selection, Backspace and Delete take one character (a CR LF, a
// surrogate pair) beside the caret or else the selection.
class Control {
public:
    explicit Control(std::u16string_view text) { m_buffer.SetText(text); }

    void Apply(Act act, std::u16string_view text, std::size_t anchor, std::size_t caret)
    {
        const std::size_t at = m_buffer.CaretPos(m_caret);
        const std::u16string before = m_buffer.Text();
        switch (act) {
        case Act::Select:
            m_anchor = std::min(anchor, m_buffer.Size());
            m_caret = std::min(caret, m_buffer.Size());
            break;
        case Act::Type: ReplaceSelection(text, EditKind::Typing); break;
        case Act::Paste: ReplaceSelection(editor::WithCrLfBreaks(text), EditKind::Other); break;
        case Act::Backspace: DeleteOrSelection(m_buffer.PrevPos(at)); break;
        case Act::Delete: DeleteOrSelection(m_buffer.NextPos(at)); break;
        case Act::Undo: Show(m_history.Undo(m_buffer), before); break;
        case Act::Redo: Show(m_history.Redo(m_buffer), before); break;
        }
    }

    const std::u16string& Text() const { return m_buffer.Text(); }
    std::size_t Anchor() const { return m_anchor; }
    std::size_t Caret() const { return m_caret; }
    const editor::EditHistory& History() const { return m_history; }

private:
    void ReplaceSelection(std::u16string_view with, EditKind kind)
    {
        ReplaceRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), with, kind);
    }

    void ReplaceRange(std::size_t from, std::size_t to, std::u16string_view with, EditKind kind)
    {
        if (from == to && with.empty())
            return;
        m_history.Replace(m_buffer, from, to, with, m_anchor, m_caret, kind);
        m_anchor = m_caret = from + with.size();
    }

    void DeleteOrSelection(std::size_t otherEnd)
    {
        if (m_anchor == m_caret)
            ReplaceRange(std::min(m_caret, otherEnd), std::max(m_caret, otherEnd), u"", EditKind::Deleting);
        else
            ReplaceSelection(u"", EditKind::Other);
    }

    // Shows what an undo or redo did; what it says it replaced is exactly what changed.
    void Show(const std::optional<editor::EditHistory::Applied>& applied, const std::u16string& before)
    {
        if (!applied)
            return;
        EXPECT_EQ(before.substr(applied->from, applied->removed.size()), applied->removed);
        EXPECT_EQ(before.substr(0, applied->from) + std::u16string(applied->inserted) +
                      before.substr(applied->from + applied->removed.size()),
                  m_buffer.Text());
        m_anchor = applied->anchor;
        m_caret = applied->caret;
    }

    editor::EditBuffer m_buffer;
    editor::EditHistory m_history;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
};

// One edit and what the control holds after it. A Select's anchor and caret are also what it
// selects.
struct Step {
    Act act;
    std::u16string arg;
    std::size_t undo;
    std::size_t redo;
    std::u16string text;
    std::size_t anchor;
    std::size_t caret;
};

struct Session {
    const char* name;
    std::u16string text;
    std::vector<Step> steps;
};

const Session kSessions[] = {
    {"TypingRunIsOneStep",
     u"",
     {
         {Act::Type, u"a", 1, 0, u"a", 1, 1},
         {Act::Type, u"b", 1, 0, u"ab", 2, 2},
         {Act::Type, u"\r\n", 1, 0, u"ab\r\n", 4, 4},
         {Act::Type, u"\t", 1, 0, u"ab\r\n\t", 5, 5},
         {Act::Undo, u"", 0, 1, u"", 0, 0},
         {Act::Redo, u"", 1, 0, u"ab\r\n\t", 5, 5},
     }},
    {"TypingElsewhereStartsAStep",
     u"xyz",
     {
         {Act::Select, u"", 0, 0, u"xyz", 3, 3},
         {Act::Type, u"a", 1, 0, u"xyza", 4, 4},
         {Act::Select, u"", 1, 0, u"xyza", 0, 0},
         {Act::Type, u"b", 2, 0, u"bxyza", 1, 1},
         {Act::Type, u"c", 2, 0, u"bcxyza", 2, 2},
         {Act::Undo, u"", 1, 1, u"xyza", 0, 0},
         {Act::Undo, u"", 0, 2, u"xyz", 3, 3},
     }},
    // Where a run continues depends only on the place: the caret may wander off and come back.
    {"TypingWhereTheRunEndedContinuesIt",
     u"xyz",
     {
         {Act::Type, u"a", 1, 0, u"axyz", 1, 1},
         {Act::Select, u"", 1, 0, u"axyz", 4, 4},
         {Act::Select, u"", 1, 0, u"axyz", 1, 1},
         {Act::Type, u"b", 1, 0, u"abxyz", 2, 2},
         {Act::Undo, u"", 0, 1, u"xyz", 0, 0},
     }},
    {"TypingOverASelectionStartsAStepThatGoesOn",
     u"hello",
     {
         {Act::Select, u"", 0, 0, u"hello", 0, 2},
         {Act::Type, u"J", 1, 0, u"Jllo", 1, 1},
         {Act::Type, u"e", 1, 0, u"Jello", 2, 2},
         {Act::Undo, u"", 0, 1, u"hello", 0, 2},
         {Act::Redo, u"", 1, 0, u"Jello", 2, 2},
     }},
    {"BackspaceRunIsOneStep",
     u"hello",
     {
         {Act::Select, u"", 0, 0, u"hello", 5, 5},
         {Act::Backspace, u"", 1, 0, u"hell", 4, 4},
         {Act::Backspace, u"", 1, 0, u"hel", 3, 3},
         {Act::Backspace, u"", 1, 0, u"he", 2, 2},
         {Act::Undo, u"", 0, 1, u"hello", 5, 5},
         {Act::Redo, u"", 1, 0, u"he", 2, 2},
     }},
    {"DeleteRunIsOneStep",
     u"hello",
     {
         {Act::Delete, u"", 1, 0, u"ello", 0, 0},
         {Act::Delete, u"", 1, 0, u"llo", 0, 0},
         {Act::Delete, u"", 1, 0, u"lo", 0, 0},
         {Act::Undo, u"", 0, 1, u"hello", 0, 0},
         {Act::Redo, u"", 1, 0, u"lo", 0, 0},
     }},
    {"BackspaceAndDeleteAtOnePlaceAreOneStep",
     u"hello",
     {
         {Act::Select, u"", 0, 0, u"hello", 2, 2},
         {Act::Backspace, u"", 1, 0, u"hllo", 1, 1},
         {Act::Delete, u"", 1, 0, u"hlo", 1, 1},
         {Act::Backspace, u"", 1, 0, u"lo", 0, 0},
         {Act::Undo, u"", 0, 1, u"hello", 2, 2},
     }},
    {"BackspaceTakesLineBreaksAndSurrogatePairsWholeInOneStep",
     u"a\r\n\U0001F600",
     {
         {Act::Select, u"", 0, 0, u"a\r\n\U0001F600", 5, 5},
         {Act::Backspace, u"", 1, 0, u"a\r\n", 3, 3},
         {Act::Backspace, u"", 1, 0, u"a", 1, 1},
         {Act::Undo, u"", 0, 1, u"a\r\n\U0001F600", 5, 5},
     }},
    {"DeletingAfterTypingStartsAStep",
     u"",
     {
         {Act::Type, u"ab", 1, 0, u"ab", 2, 2},
         {Act::Backspace, u"", 2, 0, u"a", 1, 1},
         {Act::Type, u"c", 3, 0, u"ac", 2, 2},
         {Act::Undo, u"", 2, 1, u"a", 1, 1},
         {Act::Undo, u"", 1, 2, u"ab", 2, 2},
         {Act::Undo, u"", 0, 3, u"", 0, 0},
     }},
    {"EachPasteIsAStep",
     u"",
     {
         {Act::Paste, u"one\ntwo", 1, 0, u"one\r\ntwo", 8, 8},
         {Act::Paste, u"!", 2, 0, u"one\r\ntwo!", 9, 9},
         {Act::Type, u"x", 3, 0, u"one\r\ntwo!x", 10, 10},
         {Act::Undo, u"", 2, 1, u"one\r\ntwo!", 9, 9},
         {Act::Undo, u"", 1, 2, u"one\r\ntwo", 8, 8},
     }},
    {"TypingAfterAPasteStartsAStep",
     u"",
     {
         {Act::Type, u"a", 1, 0, u"a", 1, 1},
         {Act::Paste, u"b", 2, 0, u"ab", 2, 2},
         {Act::Type, u"c", 3, 0, u"abc", 3, 3},
     }},
    // A selection is restored as it was, backwards too.
    {"PasteOverABackwardSelection",
     u"hello world",
     {
         {Act::Select, u"", 0, 0, u"hello world", 11, 6},
         {Act::Paste, u"there", 1, 0, u"hello there", 11, 11},
         {Act::Undo, u"", 0, 1, u"hello world", 11, 6},
         {Act::Redo, u"", 1, 0, u"hello there", 11, 11},
     }},
    {"DeletingASelectionIsAStepOfItsOwn",
     u"hello",
     {
         {Act::Select, u"", 0, 0, u"hello", 5, 5},
         {Act::Backspace, u"", 1, 0, u"hell", 4, 4},
         {Act::Select, u"", 1, 0, u"hell", 1, 3},
         {Act::Delete, u"", 2, 0, u"hl", 1, 1},
         {Act::Backspace, u"", 3, 0, u"l", 0, 0},
         {Act::Undo, u"", 2, 1, u"hl", 1, 1},
         {Act::Undo, u"", 1, 2, u"hell", 1, 3},
     }},
    // Typing after an undo drops the redo steps; where it continues the typing run that the
    // undone step followed, it runs on in that step.
    {"TypingAfterAnUndoDropsTheRedoSteps",
     u"",
     {
         {Act::Type, u"ab", 1, 0, u"ab", 2, 2},
         {Act::Paste, u"cd", 2, 0, u"abcd", 4, 4},
         {Act::Undo, u"", 1, 1, u"ab", 2, 2},
         {Act::Type, u"x", 1, 0, u"abx", 3, 3},
         {Act::Redo, u"", 1, 0, u"abx", 3, 3},
         {Act::Undo, u"", 0, 1, u"", 0, 0},
     }},
    // An undone step that comes back never merges with typing after it.
    {"TypingAfterARedoStartsAStep",
     u"",
     {
         {Act::Type, u"ab", 1, 0, u"ab", 2, 2},
         {Act::Undo, u"", 0, 1, u"", 0, 0},
         {Act::Redo, u"", 1, 0, u"ab", 2, 2},
         {Act::Type, u"c", 2, 0, u"abc", 3, 3},
         {Act::Undo, u"", 1, 1, u"ab", 2, 2},
     }},
    {"UndoAndRedoWithNothingLeftChangeNothing",
     u"ab",
     {
         {Act::Undo, u"", 0, 0, u"ab", 0, 0},
         {Act::Redo, u"", 0, 0, u"ab", 0, 0},
         {Act::Type, u"x", 1, 0, u"xab", 1, 1},
         {Act::Redo, u"", 1, 0, u"xab", 1, 1},
         {Act::Undo, u"", 0, 1, u"ab", 0, 0},
         {Act::Undo, u"", 0, 1, u"ab", 0, 0},
     }},
};

// The session's name in the test's output instead of its bytes.
void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

class EditHistoryTest : public testing::TestWithParam<Session> {};

TEST_P(EditHistoryTest, TextSelectionAndStepCountsAfterEveryStep)
{
    const Session& session = GetParam();
    Control control(session.text);
    for (std::size_t i = 0; i < session.steps.size(); ++i) {
        const Step& step = session.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        control.Apply(step.act, step.arg, step.anchor, step.caret);
        EXPECT_TRUE(control.Text() == step.text);
        EXPECT_EQ(control.Anchor(), step.anchor);
        EXPECT_EQ(control.Caret(), step.caret);
        EXPECT_EQ(control.History().UndoCount(), step.undo);
        EXPECT_EQ(control.History().RedoCount(), step.redo);
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, EditHistoryTest, testing::ValuesIn(kSessions),
                         [](const auto& entry) { return std::string(entry.param.name); });

// Each undo and redo reports the lines it changed, as the control re-measures them.
TEST(EditHistoryLines, UndoAndRedoReportTheChangedLines)
{
    editor::EditBuffer buffer;
    buffer.SetText(u"one\r\ntwo\r\nthree");
    editor::EditHistory history;
    const editor::EditBuffer::LineChange typed = history.Replace(buffer, 5, 8, u"2\r\n2", 5, 8, EditKind::Other);
    EXPECT_EQ(typed.first, 0u);
    EXPECT_EQ(typed.removed, 2u);
    EXPECT_EQ(typed.inserted, 3u);

    const auto undone = history.Undo(buffer);
    ASSERT_TRUE(undone.has_value());
    EXPECT_TRUE(buffer.Text() == u"one\r\ntwo\r\nthree");
    EXPECT_EQ(undone->lines.first, 0u);
    EXPECT_EQ(undone->lines.removed, 3u);
    EXPECT_EQ(undone->lines.inserted, 2u);
    EXPECT_EQ(buffer.LineCount(), 3u);

    const auto redone = history.Redo(buffer);
    ASSERT_TRUE(redone.has_value());
    EXPECT_EQ(redone->lines.removed, 2u);
    EXPECT_EQ(redone->lines.inserted, 3u);
    EXPECT_EQ(buffer.LineCount(), 4u);

    history.Clear();
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_FALSE(history.Undo(buffer).has_value());
}

}  // namespace
