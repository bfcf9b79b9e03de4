// Shared texts: owners that hold the same text share one copy; a change copies it first while
// another owner holds it, so that every owner keeps seeing its own text. The workspace, its
// history and the edit control rely on that to hold a big text once.

#include <gtest/gtest.h>

#include <string>

#include "editor/EditBuffer.h"
#include "tests/support/HeadlessWindow.h"
#include "util/SharedText.h"
#include "workspace/Commands.h"

namespace {

using util::SharedText;

TEST(SharedText, ChangingOneOwnerLeavesTheOthers)
{
    SharedText first(u"abc");
    SharedText second = first;
    EXPECT_TRUE(second.SharesWith(first));
    second.Edit() += u"d";
    EXPECT_EQ(first, u"abc");
    EXPECT_EQ(second, u"abcd");
    EXPECT_FALSE(second.SharesWith(first));
    // A sole owner changes in place.
    const char16_t* before = second.Get().data();
    second.Edit()[0] = u'X';
    EXPECT_EQ(second.Get().data(), before);
}

TEST(SharedText, TakeMovesOnlyWhatNoOneElseHolds)
{
    SharedText alone(u"alone");
    EXPECT_EQ(alone.Take(), u"alone");
    EXPECT_TRUE(alone.empty());

    SharedText held(u"held");
    const SharedText other = held;
    EXPECT_EQ(held.Take(), u"held");
    EXPECT_EQ(other, u"held");
}

TEST(SharedText, EmptyAndEqualTexts)
{
    EXPECT_EQ(SharedText(), SharedText(u""));
    EXPECT_EQ(SharedText(u"same"), SharedText(u"same"));
    EXPECT_FALSE(SharedText(u"one") == SharedText(u"two"));
}

// An operation records the text before and after it: the newest snapshot is the workspace text
// itself, not a copy; undo brings back the snapshot itself.
TEST(SharedText, TheHistoryHoldsTheWorkspaceTextOnce)
{
    workspace::HeadlessWindow window;
    window.m_controls.edit = u"abc";
    commands::UpperCase(window);
    const workspace::Workspace& w = window.m_workspace;
    ASSERT_EQ(w.m_undoList.size(), 2u);
    EXPECT_TRUE(w.m_undoList.back().SharesWith(w.m_text));
    EXPECT_EQ(w.m_text, u"ABC");

    const SharedText upper = w.m_text;
    window.m_workspace.Undo();
    EXPECT_TRUE(w.m_redoList.back().SharesWith(upper));
    EXPECT_TRUE(w.m_undoList.back().SharesWith(w.m_text));
    EXPECT_EQ(w.m_text, u"abc");
}

// The edit control's buffer shares a pushed text and copies it at the first change.
TEST(SharedText, TheEditBufferCopiesAtTheFirstChange)
{
    const SharedText pushed(u"line one\r\nline two");
    editor::EditBuffer buffer;
    buffer.SetShared(pushed);
    EXPECT_TRUE(buffer.Shared().SharesWith(pushed));
    EXPECT_EQ(buffer.LineCount(), 2u);
    buffer.Replace(0, 4, u"LINE");
    EXPECT_EQ(buffer.Text(), u"LINE one\r\nline two");
    EXPECT_EQ(pushed, u"line one\r\nline two");
}

}  // namespace
