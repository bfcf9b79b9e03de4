#include "workspace/Workspace.h"

namespace workspace {

void Workspace::PushUndoStep()
{
    const std::u16string& text = ActiveText();
    if (text.empty() || (!m_undoList.empty() && m_undoList.back() == text))
        return;
    m_undoList.push_back(text);
    m_undoCount = static_cast<std::int32_t>(m_undoList.size());
}

void Workspace::Undo()
{
    PushUndoStep();
    if (m_undoList.size() >= 2) {
        m_redoList.push_back(std::move(m_undoList.back()));
        m_undoList.pop_back();
        ActiveText() = m_undoList.back();
    }
    UpdateCounters();
}

void Workspace::Redo()
{
    PushUndoStep();
    if (!m_redoList.empty()) {
        // Moved back without the push rule: the undo list may end in two equal entries.
        m_undoList.push_back(std::move(m_redoList.back()));
        m_redoList.pop_back();
        ActiveText() = m_undoList.back();
    }
    UpdateCounters();
}

void Workspace::ClearUndo()
{
    m_undoList.clear();
    m_undoCount = 0;
}

void Workspace::ClearRedo()
{
    m_redoList.clear();
    m_redoCount = 0;
}

void Workspace::MoveTextForWrap(bool wrap)
{
    std::u16string& from = wrap ? m_text : m_wrapText;
    std::u16string& to = wrap ? m_wrapText : m_text;
    if (&from == &to)
        return;
    to = std::move(from);
    from.clear();
}

void Workspace::UpdateCounters()
{
    m_undoCount = static_cast<std::int32_t>(m_undoList.size());
    m_redoCount = static_cast<std::int32_t>(m_redoList.size());
}

}  // namespace workspace
