#pragma once
// One of the two workspace edit controls (one without wrap, one with wrap). It is an editor
// of our own rather than a QPlainTextEdit: Qt's text controls lay out a whole paragraph at every
// keystroke, so a hex dump of a megabyte (one line of three million characters) took seconds
// per key. This control keeps the workspace text as it is (CR LF line breaks, positions in
// workspace units) and only measures and draws the rows that are on screen, on a fixed-pitch
// grid (editor/TextCells). Its text, line index and own undo live in editor/, without Qt; this
// class adds input, painting and scrolling.
//
// What it offers the user: typing (input methods included), the caret and selection keys of
// the platform (arrows, words, Home/End, pages, the document's ends, with Shift to select),
// Backspace/Delete, cut/copy/paste, its own undo and redo of typing (Ctrl+Z, Ctrl+Y), the mouse
// (click, drag, double-click for a word, Shift+click, middle-click paste of the X selection),
// a context menu, and the two scroll modes: sideways without wrap, wrapped rows with wrap.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditBuffer.h"
#include "editor/EditHistory.h"
#include "workspace/MainWindow.h"

class QAction;
class QMenu;
class QPainter;

namespace app {

class WorkspaceEdit : public QAbstractScrollArea, public workspace::IEditControl {
public:
    WorkspaceEdit(bool wrap, QWidget* parent);

    // Shows text. A text equal to the one shown, with no typing since, is not set again: that
    // keeps the caret, the scroll position and the control's own undo. When memory runs out
    // (std::bad_alloc), the control keeps showing what it showed.
    void Push(const std::u16string& text);
    // The text shown, exactly (the control keeps every character, lone CR and LF included).
    void Pull(std::u16string& field) const;

    // IEditControl, in workspace positions.
    std::size_t SelectionStart() const override;
    std::size_t SelectionEnd() const override;
    void SetSelection(std::size_t start, std::size_t end) override;
    void SetFocus() override;
    void SelectAll() override;

    const std::u16string& Text() const { return m_buffer.Text(); }
    // Whether the user changed the text since the last push.
    bool Typed() const { return m_typed; }
    std::u16string SelectedText() const;
    std::size_t Caret() const { return m_caret; }
    // The text an input method is composing at the caret, shown there but not yet typed.
    const QString& Preedit() const { return m_preedit; }
    // The rows the text takes on screen: its lines, or with wrap its wrapped rows.
    std::size_t RowCount() const;
    // Types text over the selection, as a paste does (line breaks become CR LF).
    void InsertText(std::u16string_view text);

    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();

    // The window's actions that the context menu offers after its own items.
    void AddMenuActions(const QList<QAction*>& actions) { m_menuActions += actions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A row on screen: the line it belongs to and its part [begin, end) of the text.
    struct Row {
        std::size_t line = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Layout: metrics from the font, the per-line data for scrolling, the rows of one line.
    void UpdateMetrics();
    void Relayout();
    void UpdateLines(const editor::EditBuffer::LineChange& change);
    void SumLines();
    std::size_t LineSize(std::size_t line) const;  // cells, or wrapped rows
    void UpdateScrollBars();
    std::size_t WrapCells() const;
    const std::vector<std::size_t>& RowsOfLine(std::size_t line) const;
    Row RowAt(std::size_t row) const;
    std::size_t RowIndexOf(std::size_t pos, Row* row) const;
    int VisibleRows() const;
    double XOf(const Row& row, std::size_t pos) const;  // in the viewport
    std::size_t PosAt(const Row& row, double x) const;
    std::size_t HitTest(QPointF point) const;
    QRect CaretRect() const;

    // Drawing, row by row.
    void PaintSelection(QPainter& painter, const Row& row, int top) const;
    void PaintText(QPainter& painter, const Row& row, double baseline) const;
    void PaintCaret(QPainter& painter) const;

    // Keys: the caret and selection keys, then the keys that edit.
    enum class Motion { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, RowStart, RowEnd, Start, End };
    bool MoveByKey(const QKeyEvent* event);
    std::size_t MotionTarget(Motion motion, bool select);
    bool EditByKey(const QKeyEvent* event);

    // Editing: every change of the text goes through ReplaceRange.
    void ReplaceRange(std::size_t from, std::size_t to, std::u16string_view with, editor::EditKind kind);
    void ReplaceSelection(std::u16string_view with, editor::EditKind kind);
    void DeleteOrSelection(std::size_t otherEnd);
    void ShowUndoneOrRedone(const std::optional<editor::EditHistory::Applied>& applied);
    void MoveCaret(std::size_t pos, bool keepAnchor);
    std::size_t VerticalTarget(std::size_t caret, std::ptrdiff_t rows);
    void EnsureCaretVisible();
    void RestartBlink();
    void UpdateSelectionClipboard() const;

    editor::EditBuffer m_buffer;
    bool m_wrap;
    bool m_typed = false;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    double m_goalColumn = -1;  // kept while moving up and down
    bool m_dragging = false;
    QString m_preedit;

    double m_cellWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    static constexpr int kMargin = 4;

    std::vector<std::size_t> m_lineSizes;  // per line: cells without wrap, rows with wrap
    std::vector<std::size_t> m_rowPrefix;  // with wrap: the first row of every line, and the total
    std::size_t m_maxCells = 0;            // without wrap: the widest line
    std::size_t m_layoutCells = 0;         // with wrap: the row width that m_lineSizes holds
    mutable std::size_t m_cachedLine = static_cast<std::size_t>(-1);
    mutable std::vector<std::size_t> m_cachedRows;

    editor::EditHistory m_history;

    QBasicTimer m_blink;
    bool m_caretShown = true;
    QList<QAction*> m_menuActions;
};

}  // namespace app
