// Drag and drop of text in the workspace edit control: text dragged in from other programs, the
// selection dragged within the control (moved, or copied with Ctrl) and out to other programs.
// A file dragged onto the control is the window's to take (FileDrop.h); it never gets here.

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "app/SharedTextMimeData.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"

namespace app {

using editor::EditKind;
using editor::WithCrLfBreaks;

// ---- the changes a drop makes --------------------------------------------------------------------

void WorkspaceEdit::DropText(std::size_t pos, std::u16string_view text)
{
    pos = m_buffer.CaretPos(std::min(pos, m_buffer.Size()));
    const std::u16string typed = WithCrLfBreaks(text);
    ReplaceRange(pos, pos, typed, EditKind::Other);
    m_anchor = pos;  // the dropped text stays selected, ready to be dragged on
    viewport()->update();
}

// A move is one replacement of the stretch from the selection to the drop point, so that one
// undo takes it back whole and shows the selection where it was.
void WorkspaceEdit::DropSelection(std::size_t pos, bool copy)
{
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    pos = m_buffer.CaretPos(std::min(pos, m_buffer.Size()));
    if (start == end)
        return;
    const std::u16string_view text = m_buffer.Text();
    const std::size_t length = end - start;
    if (copy) {
        // The selection exactly as it is, lone CRs and LFs included.
        const std::u16string selected(text.substr(start, length));
        ReplaceRange(pos, pos, selected, EditKind::Other);
        m_anchor = pos;
    } else if (pos > end) {
        std::u16string moved(text.substr(end, pos - end));
        moved.append(text.substr(start, length));
        ReplaceRange(start, pos, moved, EditKind::Other);
        m_anchor = pos - length;
    } else if (pos < start) {
        std::u16string moved(text.substr(start, length));
        moved.append(text.substr(pos, start - pos));
        ReplaceRange(pos, end, moved, EditKind::Other);
        m_anchor = pos;
        m_caret = pos + length;
    }
    // A move onto the selection itself changes nothing.
    viewport()->update();
}

// ---- a drag that starts in the selection --------------------------------------------------------

bool WorkspaceEdit::PressInSelection(const QMouseEvent* event)
{
    m_pressInSelection.reset();
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier) || m_anchor == m_caret)
        return false;
    const std::size_t pos = HitTest(event->position());
    if (pos < SelectionStart() || pos >= SelectionEnd())
        return false;
    m_pressInSelection = event->position().toPoint();
    return true;
}

bool WorkspaceEdit::MoveFromSelection(const QMouseEvent* event)
{
    if (!m_pressInSelection)
        return false;
    if (!(event->buttons() & Qt::LeftButton)) {
        m_pressInSelection.reset();
        return false;
    }
    if ((event->position().toPoint() - *m_pressInSelection).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressInSelection.reset();
        StartDrag();
    }
    return true;
}

// A click inside the selection that did not become a drag places the caret, as any click does.
bool WorkspaceEdit::ReleaseInSelection(const QMouseEvent* event)
{
    if (!m_pressInSelection || event->button() != Qt::LeftButton)
        return false;
    m_pressInSelection.reset();
    MoveCaret(HitTest(event->position()), false);
    m_goalColumn = -1;
    UpdateSelectionClipboard();
    viewport()->update();
    return true;
}

// The selection goes out as Copy puts it on the clipboard (plain text with LF line breaks). A
// drop within the control moves it there itself; other programs get a copy: the text stays here
// whatever they do with it.
void WorkspaceEdit::StartDrag()
{
    auto* drag = new QDrag(this);  // Qt deletes it when the drag has ended
    drag->setMimeData(SelectionForClipboard());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_dropPos.reset();
    viewport()->update();
}

// ---- drags over the control ---------------------------------------------------------------------

// Text from elsewhere is copied in; the selection dragged within the control moves, or with Ctrl
// is copied.
bool WorkspaceEdit::DropCopies(const QDropEvent* event) const
{
    return event->source() != this || (event->modifiers() & Qt::ControlModifier);
}

bool WorkspaceEdit::ShowDropPoint(QDropEvent* event)
{
    const QPointF point = event->position();
    // At an edge the text scrolls, so that the drop can reach what is not on screen.
    QScrollBar* vertical = verticalScrollBar();
    if (point.y() < m_lineHeight)
        vertical->setValue(vertical->value() - 1);
    else if (point.y() > viewport()->height() - m_lineHeight)
        vertical->setValue(vertical->value() + 1);
    if (!m_wrap) {
        QScrollBar* horizontal = horizontalScrollBar();
        if (point.x() < m_cellWidth)
            horizontal->setValue(horizontal->value() - horizontal->singleStep());
        else if (point.x() > viewport()->width() - m_cellWidth)
            horizontal->setValue(horizontal->value() + horizontal->singleStep());
    }

    const std::size_t pos = m_buffer.CaretPos(HitTest(point));
    const bool fromHere = event->source() == this;
    const bool copy = DropCopies(event);
    const bool ontoItself = fromHere && !copy && pos >= SelectionStart() && pos <= SelectionEnd();
    if (ontoItself)
        m_dropPos.reset();
    else
        m_dropPos = pos;
    viewport()->update();
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    return !ontoItself;
}

void WorkspaceEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Taken even where it cannot drop yet: a drag of the selection starts over the selection.
    ShowDropPoint(event);
    event->accept();
}

void WorkspaceEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() && ShowDropPoint(event))
        event->accept();
    else
        event->ignore();
}

void WorkspaceEdit::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropPos.reset();
    viewport()->update();
}

void WorkspaceEdit::dropEvent(QDropEvent* event)
{
    m_dropPos.reset();
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const std::size_t pos = HitTest(event->position());
    const bool copy = DropCopies(event);
    if (event->source() == this)
        DropSelection(pos, copy);
    else
        DropText(pos, ToU16View(event->mimeData()->text()));
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

void WorkspaceEdit::PaintDropCaret(QPainter& painter) const
{
    if (!m_dropPos)
        return;
    const QRect caret = CaretRectAt(std::min(*m_dropPos, m_buffer.Size()));
    painter.fillRect(caret.adjusted(0, 0, 1, 0), palette().text());
}

}  // namespace app
