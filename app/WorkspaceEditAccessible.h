#pragma once
// The workspace edit control for assistive technologies (screen readers, magnifiers, Braille
// displays): an accessible interface with the text and editable-text interfaces, and the events
// that tell them what changed. Offsets are the control's own positions: UTF-16 units of the text
// exactly as the control holds it, CR LF line breaks included. The events cost nothing while no
// assistive technology listens (QAccessible::isActive()).

#include <QAccessibleWidget>

#include <cstddef>
#include <string_view>
#include <utility>

namespace app {

class WorkspaceEdit;

// Registers the interface for every workspace edit control; once per process.
void InstallWorkspaceEditAccessibility();

// What the control tells assistive technologies: `removed` at pos became `inserted`; the whole
// text went from before to after (only the part that differs is told); the caret moved to
// caret, and the selection is now [anchor, caret) in either order when selectionChanged.
void NotifyAccessibleTextChanged(WorkspaceEdit* edit, std::size_t pos, std::u16string_view removed,
                                 std::u16string_view inserted);
void NotifyAccessibleTextReplaced(WorkspaceEdit* edit, std::u16string_view before, std::u16string_view after);
void NotifyAccessibleSelection(WorkspaceEdit* edit, std::size_t anchor, std::size_t caret, bool selectionChanged);

class WorkspaceEditAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit WorkspaceEditAccessible(WorkspaceEdit* edit);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    // The one selection (the control has no other), the caret and the text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;

    // The pieces of text around an offset: a character (a surrogate pair, a CR LF), a word as
    // Ctrl+arrows move over it, a row as it shows on screen (wrapped or not; with its line
    // break when it ends its line), a paragraph or sentence as the line with its line break.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;

    // Screen coordinates.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Each change is one undo step of the control, as a paste is.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    WorkspaceEdit* Edit() const;
    std::size_t Pos(int offset) const;
    std::pair<std::size_t, std::size_t> Piece(std::size_t pos, QAccessible::TextBoundaryType boundaryType) const;
    QString PieceText(std::pair<std::size_t, std::size_t> piece, int* startOffset, int* endOffset) const;
};

}  // namespace app
