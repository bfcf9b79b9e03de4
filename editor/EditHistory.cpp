#include "editor/EditHistory.h"

#include <utility>

namespace editor {

EditBuffer::LineChange EditHistory::Replace(EditBuffer& buffer, std::size_t from, std::size_t to,
                                            std::u16string_view with, std::size_t anchor, std::size_t caret,
                                            EditKind kind)
{
    // Everything that needs memory comes before the buffer changes, and the buffer's change
    // before the steps change: when memory runs out, buffer and history stay as they were.
    Step step{from, buffer.Text().substr(from, to - from), std::u16string(with), anchor, caret, kind};
    // Typing and deleting run together into one undo step while they go on at the same place:
    // typing where the last typing ended, Backspace just before the last deletion, Delete at it.
    Step* last = m_undo.empty() ? nullptr : &m_undo.back();
    const bool typingOn = last && kind == EditKind::Typing && last->kind == kind && step.removed.empty() &&
                          last->from + last->inserted.size() == from;
    const bool deletingOn = last && kind == EditKind::Deleting && last->kind == kind && with.empty() &&
                            last->inserted.empty() && (last->from == to || last->from == from);
    std::u16string removedTogether;
    if (typingOn)
        last->inserted.reserve(last->inserted.size() + with.size());
    else if (deletingOn)
        removedTogether = last->from == to ? step.removed + last->removed : last->removed + step.removed;
    else if (m_undo.size() == m_undo.capacity())
        m_undo.reserve(m_undo.size() * 2 + 1);

    const EditBuffer::LineChange change = buffer.Replace(from, to, with, &step.removed);
    if (typingOn) {
        last->inserted += with;  // within the room reserved
    } else if (deletingOn) {
        last->removed = std::move(removedTogether);
        last->from = from;
    } else {
        m_undo.push_back(std::move(step));  // within the room reserved
    }
    m_redo.clear();
    return change;
}

std::optional<EditHistory::Applied> EditHistory::Undo(EditBuffer& buffer)
{
    return MoveStep(buffer, m_undo, m_redo, true);
}

std::optional<EditHistory::Applied> EditHistory::Redo(EditBuffer& buffer)
{
    return MoveStep(buffer, m_redo, m_undo, false);
}

void EditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
}

std::optional<EditHistory::Applied> EditHistory::MoveStep(EditBuffer& buffer, std::vector<Step>& from,
                                                          std::vector<Step>& to, bool backwards)
{
    if (from.empty())
        return std::nullopt;
    // The room first and the buffer next, so that running out of memory changes nothing.
    if (to.size() == to.capacity())
        to.reserve(to.size() * 2 + 1);
    Step& step = from.back();
    const std::u16string& gone = backwards ? step.inserted : step.removed;
    const std::u16string& back = backwards ? step.removed : step.inserted;
    Applied applied;
    applied.lines = buffer.Replace(step.from, step.from + gone.size(), back, &gone);
    applied.anchor = backwards ? step.anchorBefore : step.from + back.size();
    applied.caret = backwards ? step.caretBefore : applied.anchor;
    step.kind = EditKind::Other;  // a step moved back or forth never merges with typing after it
    to.push_back(std::move(step));
    from.pop_back();
    applied.from = to.back().from;
    applied.removed = backwards ? to.back().inserted : to.back().removed;
    applied.inserted = backwards ? to.back().removed : to.back().inserted;
    return applied;
}

}  // namespace editor
