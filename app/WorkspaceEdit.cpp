#include "app/WorkspaceEdit.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "app/TextBinding.h"

namespace app {

WorkspaceEdit::WorkspaceEdit(bool wrap, QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void WorkspaceEdit::Push(const std::u16string& text)
{
    if (!document()->isModified() && text == m_shown)
        return;
    setPlainText(ToQString(text));
    document()->setModified(false);
    m_shown = text;
    m_setSelection = SetSelectionRecord{};
}

void WorkspaceEdit::Pull(std::u16string& field) const
{
    field = ShownText();
}

const std::u16string& WorkspaceEdit::ShownText() const
{
    if (document()->isModified()) {
        m_shown = FromControlText(document()->toRawText());
        document()->setModified(false);
    }
    return m_shown;
}

std::size_t WorkspaceEdit::ToWorkspace(int controlPos) const
{
    return ControlToWorkspacePos(ShownText(), static_cast<std::size_t>(std::max(controlPos, 0)));
}

const WorkspaceEdit::SetSelectionRecord* WorkspaceEdit::UnchangedSelection() const
{
    const QTextCursor cursor = textCursor();
    const bool unchanged = m_setSelection.revision == document()->revision() &&
                           cursor.anchor() == m_setSelection.anchor && cursor.position() == m_setSelection.position;
    return unchanged ? &m_setSelection : nullptr;
}

std::size_t WorkspaceEdit::SelectionStart() const
{
    if (const SetSelectionRecord* set = UnchangedSelection())
        return std::min(set->start, set->end);
    return ToWorkspace(textCursor().selectionStart());
}

std::size_t WorkspaceEdit::SelectionEnd() const
{
    if (const SetSelectionRecord* set = UnchangedSelection())
        return std::max(set->start, set->end);
    return ToWorkspace(textCursor().selectionEnd());
}

void WorkspaceEdit::SetSelection(std::size_t start, std::size_t end)
{
    const std::u16string& text = ShownText();
    start = std::min(start, text.size());
    end = std::min(end, text.size());
    // Half a line break selects all of it; a caret inside one stands before it.
    const bool forward = start <= end;
    const auto lowRounding = InsideLineBreak::Before;
    const auto highRounding = start == end ? InsideLineBreak::Before : InsideLineBreak::After;
    const auto anchor = static_cast<int>(WorkspaceToControlPos(text, start, forward ? lowRounding : highRounding));
    const auto position = static_cast<int>(WorkspaceToControlPos(text, end, forward ? highRounding : lowRounding));
    QTextCursor cursor(document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    m_setSelection = SetSelectionRecord{document()->revision(), cursor.anchor(), cursor.position(), start, end};
}

void WorkspaceEdit::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void WorkspaceEdit::SelectAll()
{
    selectAll();
    ensureCursorVisible();
}

}  // namespace app
