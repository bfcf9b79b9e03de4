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
// (click, drag, double-click for a word, triple-click for a line, Shift+click, middle-click paste
// of the X selection), selections by mouse or keyboard as the X primary selection, drag and drop
// of text (in from other programs, a selection moved or copied within the control, out to other
// programs), a context menu, the two scroll modes (sideways without wrap, wrapped rows with wrap)
// and its text, caret, selection and changes for assistive technologies
// (app/WorkspaceEditAccessible).

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QList>
#include <QString>

#include <cstddef>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/EditBuffer.h"
#include "editor/EditHistory.h"
#include "ops/Regex.h"
#include "workspace/MainWindow.h"

class QAction;
class QMenu;
class QMouseEvent;
class QPainter;

namespace app {

class SharedTextMimeData;

class WorkspaceEdit : public QAbstractScrollArea, public workspace::IEditControl {
public:
    WorkspaceEdit(bool wrap, QWidget* parent);

    // Shows text. A text equal to the one shown, with no typing since, is not set again: that
    // keeps the caret, the scroll position and the control's own undo. When memory runs out
    // (std::bad_alloc), the control keeps showing what it showed.
    // The control shares the text with the workspace until the user changes it.
    void Push(const util::SharedText& text);
    // The text shown, exactly (the control keeps every character, lone CR and LF included),
    // shared without a copy.
    void Pull(util::SharedText& field) const;
    // The same with a copy of the text, for callers that hold plain strings.
    void Push(std::u16string_view text) { Push(util::SharedText(std::u16string(text))); }
    void Pull(std::u16string& field) const { field = m_buffer.Text(); }

    // Push in two halves, for a big text: Prepare does everything that takes time (the copy, the
    // line index, the measure of every line) on any thread, while the control's text does not
    // change (the window locks it while long work runs); Adopt then shows the result on the GUI
    // thread in a time that does not grow with the text. What the control showed before ends up
    // in the prepared text, to be freed where it was made.
    struct PreparedText {
        bool unchanged = false;  // the control shows this text already, untyped: Adopt keeps all
        editor::EditBuffer buffer;
        std::vector<std::size_t> lineSizes;
        std::size_t layoutCells = 0;
    };
    PreparedText Prepare(const util::SharedText& text, std::size_t layoutCells) const;
    void Adopt(PreparedText& prepared);
    // The row width in cells that a wrapped layout uses now (GUI thread).
    std::size_t WrapCells() const;

    // While long work reads the text, nothing may change it: typing, pasting, the control's own
    // undo and drops are refused (with a beep); moving the caret and selecting still work.
    void SetLocked(bool locked) { m_locked = locked; }
    // Runs a function as the window's long work (on a worker, the window painting meanwhile, the
    // control locked) and returns when it has ended; it does not run it when other work runs.
    // Changes that copy, move or measure many units go through it, so that typing into, pasting
    // into or deleting from a big text never holds the window. Without it they run at once.
    using LongWorkRunner = std::function<void(const std::function<void()>&)>;
    void SetLongWorkRunner(LongWorkRunner run) { m_runLongWork = std::move(run); }
    // From this many units read or written (util::kHalvesUnits twice), a change is long work.
    static constexpr std::size_t kLongChangeUnits = std::size_t{8} << 20;
    bool Locked() const { return m_locked; }

    // IEditControl, in workspace positions.
    std::size_t SelectionStart() const override;
    std::size_t SelectionEnd() const override;
    void SetSelection(std::size_t start, std::size_t end) override;
    void SetFocus() override;
    void SelectAll() override;

    const std::u16string& Text() const { return m_buffer.Text(); }
    // Whether the user changed the text since the last push.
    bool Typed() const { return m_typed; }
    // A view into the text, valid until the text changes: a big selection is not copied.
    std::u16string_view SelectedText() const;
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

    // Drag and drop (WorkspaceEditDrag.cpp). Text dropped at pos is typed there as a paste types
    // it, and selected; the selection dropped at pos moves there (or with copy is copied there),
    // each as one step of the control's own undo.
    void DropText(std::size_t pos, std::u16string_view text);
    void DropSelection(std::size_t pos, bool copy);
    // For assistive technologies (app/WorkspaceEditAccessible), in workspace positions.
    const editor::EditBuffer& Buffer() const { return m_buffer; }
    // The row on screen that holds pos, [begin, end), with the line break after it when the row
    // ends its line: the rows of a text follow each other without a gap.
    std::pair<std::size_t, std::size_t> RowSpanAt(std::size_t pos) const;
    // The cells of the character at pos in the viewport, and the position nearest to a point in
    // the viewport.
    QRect CharacterRect(std::size_t pos) const;
    std::size_t PosAtPoint(QPoint point) const;
    // Replaces [from, to) with text from elsewhere as one undo step (line breaks become CR LF).
    void ReplaceText(std::size_t from, std::size_t to, std::u16string_view text);
    // Scrolls so that pos is on screen; the selection stays.
    void ScrollTo(std::size_t pos);
    // Told before the control changes its text in place (typing, a paste, its own undo), and
    // after every change of the text it shows (those, and a pushed text).
    void SetChangeListeners(std::function<void()> beforeEdit, std::function<void()> changed)
    {
        m_beforeEdit = std::move(beforeEdit);
        m_changed = std::move(changed);
    }
    // Matches of the find bar, drawn behind the text: sorted, without overlaps, shared with the
    // bar (a big text may have millions). Any change of the text clears them (their places would
    // be wrong).
    using Matches = std::shared_ptr<const std::vector<ops::Selection>>;
    void SetHighlights(Matches matches);
    const std::vector<ops::Selection>& Highlights() const;
    // Counts every change of the text (typing, a push): what was computed from one revision
    // holds while it is the same.
    std::uint64_t Revision() const { return m_revision; }
    // Called after every change of the text, the caret or the selection (GUI thread).
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // The window's actions that the context menu offers after its own items.
    void AddMenuActions(const QList<QAction*>& actions) { m_menuActions += actions; }
    // Line numbers in a column at the left: each line's number beside its first row.
    void SetLineNumbers(bool shown);
    bool LineNumbers() const { return m_lineNumbers != nullptr; }
    // The width of that column (0 without it).
    int LineNumberWidth() const;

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    void UpdateLines(const editor::EditBuffer::LineChange& change, const std::vector<std::size_t>& fresh);
    static std::vector<std::size_t> MeasureChangedLines(const editor::EditBuffer& buffer,
                                                        const editor::EditBuffer::LineChange& change, bool wrap,
                                                        std::size_t cells);
    void SumLines();
    std::size_t LineSize(std::size_t line) const;  // cells, or wrapped rows
    static std::size_t MeasureLine(const editor::EditBuffer& buffer, std::size_t line, bool wrap, std::size_t cells);
    // Every line of buffer measured so, in two halves at once for a big text.
    static std::vector<std::size_t> MeasureLines(const editor::EditBuffer& buffer, bool wrap, std::size_t cells);
    void UpdateScrollBars();
    const std::vector<std::size_t>& RowsOfLine(std::size_t line) const;
    Row RowAt(std::size_t row) const;
    std::size_t RowIndexOf(std::size_t pos, Row* row) const;
    int VisibleRows() const;
    double XOf(const Row& row, std::size_t pos) const;  // in the viewport
    std::size_t PosAt(const Row& row, double x) const;
    std::size_t HitTest(QPointF point) const;
    QRect CaretRect() const;
    QRect CaretRectAt(std::size_t pos) const;

    friend class LineNumberColumn;
    void PaintLineNumbers(QPainter& painter, const QRect& area) const;
    // The column's width follows the number of digits of the last line's number.
    void UpdateLineNumberWidth();

    // Drawing, row by row.
    void PaintSelection(QPainter& painter, const Row& row, int top) const;
    void PaintHighlights(QPainter& painter, const Row& row, int top) const;
    void PaintText(QPainter& painter, const Row& row, double baseline) const;
    void PaintCaret(QPainter& painter) const;

    // Keys: the caret and selection keys, then the keys that edit.
    enum class Motion { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, RowStart, RowEnd, Start, End };
    bool MoveByKey(const QKeyEvent* event);
    std::size_t MotionTarget(Motion motion, bool select);
    bool EditByKey(const QKeyEvent* event);

    // Editing: every change of the text goes through ReplaceRange. Text from elsewhere (the
    // clipboard, an input method, a drop) gets CR LF line breaks there.
    enum class Breaks { AsTheyAre, FromElsewhere };
    // Applies what was typed while a change ran as long work, in the order it came.
    void ApplyTypedMeanwhile();
    void ReplaceRange(std::size_t from, std::size_t to, std::u16string_view with, editor::EditKind kind,
                      Breaks breaks = Breaks::AsTheyAre);
    bool IsLongChange(std::size_t from, std::size_t to, std::size_t withUnits) const;
    void ReplaceSelection(std::u16string_view with, editor::EditKind kind);
    void DeleteOrSelection(std::size_t otherEnd);
    void ShowUndoneOrRedone(const std::optional<editor::EditHistory::Applied>& applied);
    void MoveCaret(std::size_t pos, bool keepAnchor);
    std::size_t VerticalTarget(std::size_t caret, std::ptrdiff_t rows);
    void EnsureCaretVisible();
    void RestartBlink();
    void UpdateSelectionClipboard() const;
    // The selection for the clipboard or the primary selection, shared rather than copied.
    SharedTextMimeData* SelectionForClipboard() const;
    // Types the text of the clipboard or the primary selection over the selection.
    void PasteFrom(QClipboard::Mode mode);
    static bool HasClipboardText();
    // A press soon after a double click, near it: a triple click, which selects the line.
    bool IsTripleClick(const QMouseEvent* event);
    void SelectLine(std::size_t pos);
    // Tells assistive technologies where the caret and the selection are, when they moved.
    void NotifySelectionMoved();

    // Dragging the selection: a press inside it waits to see whether the mouse moves (a drag) or
    // is released (a click that places the caret). Each returns true when it handled the event.
    bool PressInSelection(const QMouseEvent* event);
    bool MoveFromSelection(const QMouseEvent* event);
    bool ReleaseInSelection(const QMouseEvent* event);
    void StartDrag();
    // Whether a drop copies its text (from elsewhere, or with Ctrl) rather than moving the selection.
    bool DropCopies(const QDropEvent* event) const;
    // Scrolls when a drag nears an edge and shows where it would drop as a second caret, with
    // the action it would take; false when the drop would do nothing (the selection onto itself).
    bool ShowDropPoint(QDropEvent* event);
    void PaintDropCaret(QPainter& painter) const;

    editor::EditBuffer m_buffer;
    std::function<void()> m_beforeEdit;
    std::function<void()> m_changed;
    bool m_wrap;
    bool m_typed = false;
    bool m_locked = false;
    // While a change of this control runs as long work (the first key on a big text that the
    // workspace shares is a copy of all of it), the keys and input-method text typed meanwhile
    // wait here, in order, and are applied when it ends instead of being refused.
    bool m_changeRunning = false;
    std::deque<std::unique_ptr<QEvent>> m_typedMeanwhile;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    double m_goalColumn = -1;  // kept while moving up and down
    bool m_dragging = false;
    QString m_preedit;
    std::optional<QPoint> m_pressInSelection;  // where a press inside the selection was
    std::optional<std::size_t> m_dropPos;      // where a drag over the control would drop
    struct Click {
        quint64 timestamp = 0;
        QPointF position;
    };
    std::optional<Click> m_doubleClick;  // the last double click, until the next press
    std::size_t m_notifiedAnchor = 0;
    std::size_t m_notifiedCaret = 0;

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
    LongWorkRunner m_runLongWork;

    QBasicTimer m_blink;
    bool m_caretShown = true;
    QList<QAction*> m_menuActions;
    QWidget* m_lineNumbers = nullptr;  // the column, while shown
    Matches m_highlights;
    std::uint64_t m_revision = 0;
    std::function<void()> m_onChange;
};

}  // namespace app
