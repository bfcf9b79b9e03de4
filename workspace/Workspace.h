#pragma once
// The workspace text and its edit history: two text buffers (one per edit control), the
// word-wrap flag, and the undo and redo lists of whole-text snapshots with their counters.
// No user interface here; the window binds these fields to its controls.

#include <cstdint>
#include <string>
#include <vector>

namespace workspace {

class Workspace {
public:
    // The text of the edit control in use: m_wrapText when word wrap is on, else m_text.
    std::u16string& ActiveText() { return m_wordWrap ? m_wrapText : m_text; }
    const std::u16string& ActiveText() const { return m_wordWrap ? m_wrapText : m_text; }

    // Records the active text unless it is empty or equal to the newest undo entry.
    void PushUndoStep();

    // The history commands after the window has pulled its controls. Undo and Redo record the
    // active text first, then move one entry; both set the counters.
    void Undo();
    void Redo();
    void ClearUndo();
    void ClearRedo();

    // Moves the text into the buffer for that wrap state and empties the other one.
    void MoveTextForWrap(bool wrap);

    // Sets both counters from the list sizes.
    void UpdateCounters();

    std::vector<std::u16string> m_undoList;  // oldest first, newest at the back
    std::vector<std::u16string> m_redoList;  // most recently undone at the back
    std::int32_t m_undoCount = 0;
    std::int32_t m_redoCount = 0;
    std::u16string m_text;      // the text while word wrap is off
    std::u16string m_wrapText;  // the text while word wrap is on
    bool m_wordWrap = false;
};

}  // namespace workspace
