#include "editor/EditHistory.h"

#include <utility>

namespace editor {

EditBuffer::LineChange EditHistory::Replace(EditBuffer& buffer, std::size_t from, std::size_t to,
                                            std::u16string_view with, std::size_t anchor, std::size_t caret,
                                            EditKind kind)
{
    Step step{from, buffer.Text().substr(from, to - from), std::u16string(with), anchor, caret, kind};
    // Typing and deleting run together into one undo step while they go on at the same place:
    // typing where the last typing ended, Backspace just before the last deletion, Delete at it.
    Step* last = m_undo.empty() ? nullptr : &m_undo.back();
    if (last && kind == EditKind::Typing && last->kind == kind && step.removed.empty() &&
        last->from + last->inserted.size() == from) {
        last->inserted += with;
    } else if (last && kind == EditKind::Deleting && last->kind == kind && with.empty() && last->inserted.empty() &&
               (last->from == to || last->from == from)) {
        last->removed = last->from == to ? step.removed + last->removed : last->removed + step.removed;
        last->from = from;
    } else {
        m_undo.push_back(std::move(step));
    }
    m_redo.clear();
    return buffer.Replace(from, to, with);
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
    Step step = std::move(from.back());
    from.pop_back();
    const std::u16string& gone = backwards ? step.inserted : step.removed;
    const std::u16string& back = backwards ? step.removed : step.inserted;
    Applied applied;
    applied.lines = buffer.Replace(step.from, step.from + gone.size(), back);
    applied.anchor = backwards ? step.anchorBefore : step.from + back.size();
    applied.caret = backwards ? step.caretBefore : applied.anchor;
    step.kind = EditKind::Other;  // a step moved back or forth never merges with typing after it
    to.push_back(std::move(step));
    applied.from = to.back().from;
    applied.removed = backwards ? to.back().inserted : to.back().removed;
    applied.inserted = backwards ? to.back().removed : to.back().inserted;
    return applied;
}

}  // namespace editor
