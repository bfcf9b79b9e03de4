/*
 * Gives assistive technologies a way to read, select and edit the text of the workspace edit
 * control, and sends them events when it changes. Installing the factory lets Qt wrap a control in
 * the interface object when one is asked for. The object keeps no text or selection state of its
 * own: queries read the live control, and edits go back through it. Offsets from outside are
 * clamped to the text on the way in and to the int range on the way out. The notification
 * functions work apart from that object and go straight from the control to Qt.
 */
#include "app/WorkspaceEditAccessible.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "app/TextBinding.h"
#include "app/WorkspaceEdit.h"

namespace app {

namespace {

// Qt counts accessible offsets in int. A position past INT_MAX is reported as INT_MAX, where a
// bare cast could turn it negative.
int Offset(std::size_t pos)
{
    return static_cast<int>(std::min<std::size_t>(pos, INT_MAX));
}

// Returning null for other objects lets Qt go on to its other factories. Qt takes ownership of the
// interface returned here.
QAccessibleInterface* MakeInterface(const QString&, QObject* object)
{
    // The control has no meta-object of its own, so the class name does not tell it apart.
    if (auto* edit = dynamic_cast<WorkspaceEdit*>(object))
        return new WorkspaceEditAccessible(edit);
    return nullptr;
}

}  // namespace

void InstallWorkspaceEditAccessibility()
{
    // The initialiser of a local static runs on the first call only, so later calls install
    // nothing. That first call has to come before Qt looks up a control's interface, because Qt
    // caches what it finds for an object.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleTextChanged(WorkspaceEdit* edit, std::size_t pos, std::u16string_view removed,
                                 std::u16string_view inserted)
{
    // Checked before the strings are converted, so that typing pays for no copies while nobody
    // listens.
    if (!QAccessible::isActive() || (removed.empty() && inserted.empty()))
        return;
    if (removed.empty()) {
        QAccessibleTextInsertEvent event(edit, Offset(pos), ToQString(inserted));
        QAccessible::updateAccessibility(&event);
    } else if (inserted.empty()) {
        QAccessibleTextRemoveEvent event(edit, Offset(pos), ToQString(removed));
        QAccessible::updateAccessibility(&event);
    } else {
        // One update event carries both halves, so a listener is not told of a state in which the
        // old text is gone and the new not yet there.
        QAccessibleTextUpdateEvent event(edit, Offset(pos), ToQString(removed), ToQString(inserted));
        QAccessible::updateAccessibility(&event);
    }
}

void NotifyAccessibleTextReplaced(WorkspaceEdit* edit, std::u16string_view before, std::u16string_view after)
{
    if (!QAccessible::isActive())
        return;
    // The three-iterator std::mismatch does not check the end of its second range, so the
    // comparison must stop at the shorter text.
    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t head = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(shorter), after.begin()).first -
        before.begin());
    std::size_t tail = 0;
    // The tail may not reach back into the head, or the lengths below would wrap around. From
    // "aaa" to "aa" the head is 2 and the tail must stay 0: one "a" removed at 2. An unbounded
    // tail would make the inserted length 2 - 2 - 2.
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // Equal texts leave both parts empty, and the call then sends nothing.
    NotifyAccessibleTextChanged(edit, head, before.substr(head, before.size() - head - tail),
                                after.substr(head, after.size() - head - tail));
}

void NotifyAccessibleSelection(WorkspaceEdit* edit, std::size_t anchor, std::size_t caret, bool selectionChanged)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent cursor(edit, Offset(caret));
    QAccessible::updateAccessibility(&cursor);
    if (selectionChanged) {
        QAccessibleTextSelectionEvent selection(edit, Offset(std::min(anchor, caret)), Offset(std::max(anchor, caret)));
        // The event takes its end as the cursor unless told otherwise. With the anchor at 9 and
        // the caret at 4 it covers 4 to 9, and the cursor must be set to 4.
        selection.setCursorPosition(Offset(caret));
        QAccessible::updateAccessibility(&selection);
    }
}

WorkspaceEditAccessible::WorkspaceEditAccessible(WorkspaceEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{}

WorkspaceEdit* WorkspaceEditAccessible::Edit() const
{
    // The cast holds because the constructor accepts nothing but a WorkspaceEdit.
    return static_cast<WorkspaceEdit*>(widget());
}

// An offset from outside as a position of the text: -1 (which some callers pass for "the end")
// and anything past the end is the end.
std::size_t WorkspaceEditAccessible::Pos(int offset) const
{
    // The offset is only clamped here. Piece and setCursorPosition pass the result on to CaretPos
    // to get a caret position.
    const std::size_t size = Edit()->Text().size();
    return offset < 0 ? size : std::min(static_cast<std::size_t>(offset), size);
}

void* WorkspaceEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a void pointer and casts it back to the interface it asked for. Each base
    // has its own address within the object, so the conversion to that base must happen here.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString WorkspaceEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return ToQString(Edit()->Text());
    return QAccessibleWidget::text(type);
}

QAccessible::State WorkspaceEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

void WorkspaceEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Any other index, or a bare caret, reports 0 and 0.
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = Offset(Edit()->SelectionStart());
        *endOffset = Offset(Edit()->SelectionEnd());
    }
}

int WorkspaceEditAccessible::selectionCount() const
{
    return Edit()->SelectionStart() != Edit()->SelectionEnd() ? 1 : 0;
}

// The control holds one selection: adding one replaces it.
void WorkspaceEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void WorkspaceEditAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the caret, which therefore stays where it is.
    if (selectionIndex == 0)
        Edit()->SetSelection(Edit()->Caret(), Edit()->Caret());
}

void WorkspaceEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        Edit()->SetSelection(Pos(startOffset), Pos(endOffset));
}

int WorkspaceEditAccessible::cursorPosition() const
{
    return Offset(Edit()->Caret());
}

void WorkspaceEditAccessible::setCursorPosition(int position)
{
    const std::size_t pos = Edit()->Buffer().CaretPos(Pos(position));
    Edit()->SetSelection(pos, pos);
}

QString WorkspaceEditAccessible::text(int startOffset, int endOffset) const
{
    const std::size_t from = Pos(startOffset);
    const std::size_t to = Pos(endOffset);
    // A reversed or empty range gives an empty string; text(4, -1) runs from 4 to the end.
    return from < to ? ToQString(std::u16string_view(Edit()->Text()).substr(from, to - from)) : QString();
}

int WorkspaceEditAccessible::characterCount() const
{
    return Offset(Edit()->Text().size());
}

// Returns the half-open range [first, second) of the piece around pos. The three text-at, before
// and after queries are all built on it.
std::pair<std::size_t, std::size_t> WorkspaceEditAccessible::Piece(std::size_t pos,
                                                                   QAccessible::TextBoundaryType boundaryType) const
{
    const editor::EditBuffer& buffer = Edit()->Buffer();
    pos = buffer.CaretPos(pos);
    const auto character = [&] { return std::pair{pos, buffer.NextPos(pos)}; };
    switch (boundaryType) {
    case QAccessible::CharBoundary: return character();
    case QAccessible::WordBoundary: {
        const std::size_t start = buffer.WordStart(pos);
        const std::size_t end = buffer.WordEnd(pos);
        return start < end ? std::pair{start, end} : character();  // a line break is a piece of its own
    }
    case QAccessible::LineBoundary: return Edit()->RowSpanAt(pos);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: {
        const std::size_t line = buffer.LineOf(pos);
        // The last line has no following line to end at, so it ends with the text. In "ab\r\ncd"
        // offset 1 gives {0, 4} and offset 5 gives {4, 6}.
        return {buffer.LineStart(line), line + 1 < buffer.LineCount() ? buffer.LineStart(line + 1) : buffer.Size()};
    }
    // Without a boundary the whole text is one piece, so nothing comes before or after it.
    case QAccessible::NoBoundary: break;
    }
    return {0, buffer.Size()};
}

QString WorkspaceEditAccessible::PieceText(std::pair<std::size_t, std::size_t> piece, int* startOffset,
                                           int* endOffset) const
{
    *startOffset = Offset(piece.first);
    *endOffset = Offset(piece.second);
    return ToQString(std::u16string_view(Edit()->Text()).substr(piece.first, piece.second - piece.first));
}

QString WorkspaceEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const
{
    return PieceText(Piece(Pos(offset), boundaryType), startOffset, endOffset);
}

QString WorkspaceEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int* startOffset, int* endOffset) const
{
    const std::size_t start = Piece(Pos(offset), boundaryType).first;
    // Nothing precedes the first piece, and start - 1 would wrap around at 0. Otherwise the
    // position just before this piece lies in the previous one: for characters of "abc", offset 2
    // starts at 2 and looks up 1, which is "b".
    if (start == 0)
        return PieceText({0, 0}, startOffset, endOffset);
    return PieceText(Piece(start - 1, boundaryType), startOffset, endOffset);
}

QString WorkspaceEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const
{
    const std::size_t end = Piece(Pos(offset), boundaryType).second;
    const std::size_t size = Edit()->Text().size();
    // At the end of the text, looking up a paragraph again would return the last line a second
    // time; an empty piece at the end is reported instead.
    if (end >= size)
        return PieceText({size, size}, startOffset, endOffset);
    return PieceText(Piece(end, boundaryType), startOffset, endOffset);
}

QRect WorkspaceEditAccessible::characterRect(int offset) const
{
    const QRect rect = Edit()->CharacterRect(Pos(offset));
    return QRect(Edit()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int WorkspaceEditAccessible::offsetAtPoint(const QPoint& point) const
{
    const QWidget* viewport = Edit()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    // A point over the scroll bars or the frame is outside the viewport and gets -1, not a text
    // position.
    return viewport->rect().contains(local) ? Offset(Edit()->PosAtPoint(local)) : -1;
}

// The end first, then the start: a piece longer than the screen shows from its start.
void WorkspaceEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Edit()->ScrollTo(Pos(endIndex));
    Edit()->ScrollTo(Pos(startIndex));
}

// One face, one colour: the whole text has the same (default) attributes.
QString WorkspaceEditAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void WorkspaceEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void WorkspaceEditAccessible::insertText(int offset, const QString& text)
{
    // Equal ends remove nothing. An offset of -1 appends, since both ends become the end of the
    // text.
    replaceText(offset, offset, text);
}

void WorkspaceEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    // Qt keeps user input from a disabled widget, but this call does not come as input, so it is
    // checked here, for deleteText and insertText too.
    if (!Edit()->isEnabled())
        return;
    const std::size_t from = Pos(startOffset);
    const std::size_t to = Pos(endOffset);
    // The ends may come in either order: 9 and 4 replace the same stretch as 4 and 9.
    Edit()->ReplaceText(std::min(from, to), std::max(from, to), ToU16View(text));
}

}  // namespace app
