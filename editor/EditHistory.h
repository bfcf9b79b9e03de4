#pragma once
// The workspace edit control's own undo and redo of typing. Every change of the control's text
// goes through Replace, which keeps the change as a step: the place, the text removed and the
// text inserted, and the selection before it. Typing at the place where the last typing ended,
// and a run of Backspace or Delete at one place, run together into one step, so that one undo
// takes back a word typed or a run of deletions; anything else (a paste, a deleted selection,
// typing elsewhere) starts a step of its own.
//
// This is separate from the workspace's history of whole-text changes: it covers only typing
// inside the control since the text was last pushed in.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditBuffer.h"

namespace editor {

// How a change came about, which decides whether it merges with the step before it.
enum class EditKind { Typing, Deleting, Other };

class EditHistory {
public:
    // Replaces [from, to) of buffer with `with` (from <= to <= the buffer's size) and keeps the
    // change as an undo step, merged with the last one where it continues it; the redo steps go.
    // anchor and caret are the selection before the change, which undoing it restores.
    EditBuffer::LineChange Replace(EditBuffer& buffer, std::size_t from, std::size_t to, std::u16string_view with,
                                   std::size_t anchor, std::size_t caret, EditKind kind);

    // What undoing or redoing a step did: the lines it changed and the selection to show; and
    // exactly what it replaced: at `from`, the text `removed` became `inserted` (views of the
    // step that the history keeps, valid until the history changes).
    struct Applied {
        EditBuffer::LineChange lines;
        std::size_t anchor = 0;
        std::size_t caret = 0;
        std::size_t from = 0;
        std::u16string_view removed;
        std::u16string_view inserted;
    };
    // Takes back the last step (restoring the selection from before it), or does again the last
    // step undone (the caret after its text); nothing when there is none.
    std::optional<Applied> Undo(EditBuffer& buffer);
    std::optional<Applied> Redo(EditBuffer& buffer);

    std::size_t UndoCount() const { return m_undo.size(); }
    std::size_t RedoCount() const { return m_redo.size(); }
    void Clear();

private:
    struct Step {
        std::size_t from = 0;
        std::u16string removed;
        std::u16string inserted;
        std::size_t anchorBefore = 0;
        std::size_t caretBefore = 0;
        EditKind kind = EditKind::Other;
    };
    // Takes the last step of `from`, applies it backwards (undo) or forwards (redo), and keeps
    // it at the end of `to`.
    std::optional<Applied> MoveStep(EditBuffer& buffer, std::vector<Step>& from, std::vector<Step>& to, bool backwards);

    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
};

}  // namespace editor
