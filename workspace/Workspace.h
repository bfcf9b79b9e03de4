#pragma once
// The workspace text and its edit history: two text buffers (one per edit control), the
// word-wrap flag, and the undo and redo lists of whole-text snapshots with their counters.
// No user interface here; the window binds these fields to its controls.
//
// Memory: the history keeps to a budget (the bytes of the snapshots in both lists). A step that
// passes it drops the oldest undo steps first, then the redo steps furthest from the present;
// the newest step stays even when it alone passes the budget. A click that runs out of memory
// leaves everything as it was: its changes are made inside a Change, which puts the text, the
// lists and the counters back unless it is committed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/SharedText.h"

namespace workspace {

class Workspace {
public:
    // A quarter of the physical memory (or of the address-space limit, when one is set and lower),
    // leaving the rest to the text itself, the edit controls' copies and the result being computed.
    static std::size_t DefaultHistoryBudget();

    // The text of the edit control in use: m_wrapText when word wrap is on, else m_text. The
    // texts, the history's snapshots and the edit controls share one copy of a text wherever
    // they hold the same one; EditActiveText copies it first if it is shared.
    const std::u16string& ActiveText() const { return ActiveShared().Get(); }
    const util::SharedText& ActiveShared() const { return m_wordWrap ? m_wrapText : m_text; }
    std::u16string& EditActiveText() { return (m_wordWrap ? m_wrapText : m_text).Edit(); }

    // Records the active text unless it is empty or equal to the newest undo entry. Outside a
    // change the history is trimmed to the budget at once.
    void PushUndoStep();

    // The history commands after the window has pulled its controls. Undo and Redo record the
    // active text first, then move one entry; both set the counters. Each either completes or,
    // when memory runs out, throws std::bad_alloc with nothing changed.
    void Undo();
    void Redo();
    // The clears need no memory and free it at once; they are not undone by a change.
    void ClearUndo();
    void ClearRedo();

    // Moves the text into the buffer for that wrap state and empties the other one.
    void MoveTextForWrap(bool wrap);

    // Sets both counters from the list sizes.
    void UpdateCounters();

    // Replaces the active text with a moved-in one; inside a change the text it replaces is kept
    // until the change ends, so that a failure can put it back.
    void ReplaceActiveText(util::SharedText&& text) noexcept;

    // The history's budget in bytes; a smaller one trims at the next recorded step.
    std::size_t HistoryBudget() const { return m_historyBudget; }
    void SetHistoryBudget(std::size_t bytes) { m_historyBudget = bytes; }
    // The bytes of every snapshot in both lists.
    std::size_t HistoryBytes() const;
    // Sets the counters to the list sizes that committing the open change will leave (the
    // budget's trimming included), so that the controls can show them before the commit.
    void SettleCounters() noexcept;

    // One click's change of the workspace. While it is open, recorded steps are not trimmed
    // (a dropped step could not come back if the click fails). Commit trims to the budget and
    // keeps everything; a change that ends uncommitted puts the active text, both lists and both
    // counters back as they were when it opened. Inside an open change a second one does nothing.
    class Change {
    public:
        explicit Change(Workspace& workspace) noexcept;
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        void Commit() noexcept;

    private:
        Workspace* m_workspace;  // null when an outer change is open or after Commit
    };

    std::vector<util::SharedText> m_undoList;  // oldest first, newest at the back
    std::vector<util::SharedText> m_redoList;  // most recently undone at the back
    std::int32_t m_undoCount = 0;
    std::int32_t m_redoCount = 0;
    util::SharedText m_text;      // the text while word wrap is off
    util::SharedText m_wrapText;  // the text while word wrap is on
    bool m_wordWrap = false;

private:
    // What an open change did, in enough detail to undo it without new memory.
    struct Journal {
        std::size_t undoSize = 0;  // the undo list's size and the counters when the change opened
        std::int32_t undoCount = 0;
        std::int32_t redoCount = 0;
        int moved = 0;  // +1: one entry went from the undo list to the redo list; -1: back
        bool textReplaced = false;
        util::SharedText previousText;  // the active text when the change opened, once replaced
    };

    // How many of the oldest undo and redo entries the budget drops.
    struct Trim {
        std::size_t undo = 0;
        std::size_t redo = 0;
    };
    Trim PlanTrim() const noexcept;
    void TrimToBudget() noexcept;
    void RollBack() noexcept;
    // Adds text to the back of list, shared; nothing changes if memory runs out.
    static void AppendShared(std::vector<util::SharedText>& list, const util::SharedText& text);
    // Moves the newest entry of from to the back of to, with room in to already made.
    void MoveNewest(std::vector<util::SharedText>& from, std::vector<util::SharedText>& to, int direction) noexcept;

    std::size_t m_historyBudget = DefaultHistoryBudget();
    std::optional<Journal> m_journal;
};

}  // namespace workspace
