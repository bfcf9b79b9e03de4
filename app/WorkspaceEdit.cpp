/*
 * Shows and edits a UTF-16 text on a grid of equal cells, either wrapped or scrolled sideways.
 * Each line has a measured size, from which SumLines makes row numbers and scroll ranges; RowAt
 * and RowIndexOf then translate between rows and text positions for painting, hit tests and caret
 * moves. Typing, deleting, pasting and input methods all end in ReplaceRange, which edits through
 * the undo history and measures just the lines touched. A long change runs as work of the window
 * while keys wait in a queue. Push swaps in a new text and clears the history.
 */
#include "app/WorkspaceEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "app/SharedTextMimeData.h"
#include "app/TextBinding.h"
#include "app/WorkspaceEditAccessible.h"
#include "editor/TextCells.h"
#include "util/Progress.h"
#include "util/TwoHalves.h"
#include "util/Utf.h"

namespace app {

// The model of the control, from editor/.
using editor::CellWidth;
using editor::CodePointAt;
using editor::ColumnOf;
using editor::EditBuffer;
using editor::EditKind;
using editor::FirstPosPastColumn;
using editor::kTabCells;
using editor::PosAtColumn;
using editor::RowCells;
using editor::WithCrLfBreaks;
using editor::WrapRowCount;
using editor::WrapRows;

namespace {

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
// Input methods see this much text either side of the caret, never a whole long line.
constexpr std::size_t kSurroundingUnits = 512;

// Keeps out keys that carry no text, such as the modifiers, and control characters. Surrogate
// halves pass, as just units below 0x20 and 0x7F are refused. EditByKey handles Enter and Tab
// before it asks this.
bool IsTypable(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

}  // namespace

// The line-number column: a strip beside the viewport that the control paints.
class LineNumberColumn : public QWidget {
public:
    // The edit is the parent too, so it deletes the column with itself and m_edit stays valid for
    // the column's life. The column lies beside the viewport, in the margin that
    // UpdateLineNumberWidth reserves.
    explicit LineNumberColumn(WorkspaceEdit* edit) : QWidget(edit), m_edit(edit)
    {
        setObjectName(QStringLiteral("lineNumbers"));
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_edit->PaintLineNumbers(painter, event->rect());
    }

private:
    WorkspaceEdit* m_edit;
};

WorkspaceEdit::WorkspaceEdit(bool wrap, QWidget* parent) : QAbstractScrollArea(parent), m_wrap(wrap)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // The order matters: Relayout divides by the cell width that UpdateMetrics sets. With wrap,
    // RowCount reads the last element of m_rowPrefix, which is filled here for the first time.
    UpdateMetrics();
    Relayout();
    InstallWorkspaceEditAccessibility();
}

// ---- the text in and out ----------------------------------------------------------------------

void WorkspaceEdit::Push(const util::SharedText& text)
{
    PreparedText prepared = Prepare(text, WrapCells());
    Adopt(prepared);
}

WorkspaceEdit::PreparedText WorkspaceEdit::Prepare(const util::SharedText& text, std::size_t layoutCells) const
{
    PreparedText prepared;
    // Pushing the text already shown keeps the caret, the scroll position and the undo history,
    // because Adopt returns at once for it. After an edit m_typed is set, and then even an equal
    // text is taken as new.
    if (!m_typed && text == m_buffer.Shared()) {
        prepared.unchanged = true;
        return prepared;
    }
    // Everything that needs memory happens here (the text itself is shared, not copied); if it
    // runs out, the control still shows its text as it was.
    prepared.buffer.SetShared(text);
    prepared.layoutCells = layoutCells;
    prepared.lineSizes = MeasureLines(prepared.buffer, m_wrap, layoutCells);
    return prepared;
}

void WorkspaceEdit::Adopt(PreparedText& prepared)
{
    if (prepared.unchanged)
        return;
    // Reserved before the swap: SumLines resizes m_rowPrefix to this size, so it need not allocate
    // once members have begun to change. If the reserve throws, the old text and layout still
    // stand.
    if (m_wrap)
        m_rowPrefix.reserve(prepared.lineSizes.size() + 1);
    std::swap(m_buffer, prepared.buffer);
    ++m_revision;
    m_highlights.reset();
    m_lineSizes.swap(prepared.lineSizes);
    m_layoutCells = prepared.layoutCells;
    m_typed = false;
    m_anchor = m_caret = 0;
    m_goalColumn = -1;
    m_history.Clear();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // The window may have changed its width while the text was measured.
    if (m_wrap && WrapCells() != m_layoutCells)
        Relayout();
    else
        SumLines();
    // prepared now holds the text before, which assistive technologies hear replaced.
    NotifyAccessibleTextReplaced(this, prepared.buffer.Text(), m_buffer.Text());
    NotifySelectionMoved();
    if (m_changed)
        m_changed();
}

void WorkspaceEdit::Pull(util::SharedText& field) const
{
    field = m_buffer.Shared();
}

std::size_t WorkspaceEdit::SelectionStart() const
{
    return std::min(m_anchor, m_caret);
}

std::size_t WorkspaceEdit::SelectionEnd() const
{
    return std::max(m_anchor, m_caret);
}

// A selection set from outside is kept exactly, even with an end between the CR and the LF of a
// line break, so that Find goes on from exactly the end of its match; the caret keys round it.
void WorkspaceEdit::SetHighlights(Matches matches)
{
    m_highlights = std::move(matches);
    viewport()->update();
}

const std::vector<ops::Selection>& WorkspaceEdit::Highlights() const
{
    static const std::vector<ops::Selection> none;
    return m_highlights ? *m_highlights : none;
}

void WorkspaceEdit::SetSelection(std::size_t start, std::size_t end)
{
    // The ends may come in either order: SetSelection(9, 4) puts the caret at 4 and the anchor at
    // 9, and SelectionStart and SelectionEnd sort them. Ends past the text are pulled back to its
    // size.
    m_anchor = std::min(start, m_buffer.Size());
    m_caret = std::min(end, m_buffer.Size());
    m_goalColumn = -1;
    EnsureCaretVisible();
    NotifySelectionMoved();
    viewport()->update();
}

void WorkspaceEdit::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void WorkspaceEdit::SelectAll()
{
    SetSelection(0, m_buffer.Size());
    UpdateSelectionClipboard();
}

std::u16string_view WorkspaceEdit::SelectedText() const
{
    return std::u16string_view(m_buffer.Text()).substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void WorkspaceEdit::InsertText(std::u16string_view text)
{
    ReplaceRange(SelectionStart(), SelectionEnd(), text, EditKind::Other, Breaks::FromElsewhere);
}

void WorkspaceEdit::ReplaceText(std::size_t from, std::size_t to, std::u16string_view text)
{
    // The end is limited first and the start then limited to it, so the range cannot be reversed:
    // in a text of 10 units, 12 to 50 becomes 10 to 10, an insertion at the end.
    to = std::min(to, m_buffer.Size());
    ReplaceRange(std::min(from, to), to, text, EditKind::Other, Breaks::FromElsewhere);
}

std::pair<std::size_t, std::size_t> WorkspaceEdit::RowSpanAt(std::size_t pos) const
{
    Row row;
    RowIndexOf(pos, &row);
    // A line break belongs to the last row of its line: for "abc\r\n" with a line after it, the
    // row 0 to 3 gives the span 0 to 5. A wrapped row ends where the next one begins.
    const bool endsLine = row.end == m_buffer.LineEnd(row.line);
    const std::size_t end =
        endsLine && row.line + 1 < m_buffer.LineCount() ? m_buffer.LineStart(row.line + 1) : row.end;
    return {row.begin, end};
}

QRect WorkspaceEdit::CharacterRect(std::size_t pos) const
{
    pos = std::min(pos, m_buffer.Size());
    Row row;
    const std::size_t index = RowIndexOf(pos, &row);
    const double left = XOf(row, pos);
    // A line break, the end of the text and a character past the row's end take one cell.
    const double right = pos < row.end ? XOf(row, m_buffer.NextPos(pos)) : left + m_cellWidth;
    // Computed in 64 bits, because the distance in rows times the line height can pass the int
    // range in a big text. Half the range leaves room for adding the height.
    const auto top = std::clamp<long long>(
        (static_cast<long long>(index) - verticalScrollBar()->value()) * m_lineHeight, INT32_MIN / 2, INT32_MAX / 2);
    return QRectF(left, static_cast<double>(top), std::max(right - left, 1.0), m_lineHeight).toAlignedRect();
}

std::size_t WorkspaceEdit::PosAtPoint(QPoint point) const
{
    return HitTest(point);
}

// ---- layout --------------------------------------------------------------------------------------

void WorkspaceEdit::UpdateMetrics()
{
    const QFontMetricsF metrics(font());
    // At least one pixel, since WrapCells, PosAt and PaintText divide by it. The digit 0 sets the
    // width of a cell for the whole grid.
    m_cellWidth = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')));
    m_lineHeight = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    m_ascent = static_cast<int>(std::ceil(metrics.ascent()));
}

std::size_t WorkspaceEdit::WrapCells() const
{
    // Whole cells between the two margins: 645 pixels at 8 pixels a cell are 80.6 and give 80. A
    // viewport narrower than its margins still gives 1, so that wrapping has a width to work with.
    const double width = viewport()->width() - 2 * kMargin;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, width / m_cellWidth)));
}

std::size_t WorkspaceEdit::LineSize(std::size_t line) const
{
    return MeasureLine(m_buffer, line, m_wrap, m_layoutCells);
}

std::size_t WorkspaceEdit::MeasureLine(const EditBuffer& buffer, std::size_t line, bool wrap, std::size_t cells)
{
    const std::u16string_view text = buffer.Text();
    const std::size_t begin = buffer.LineStart(line);
    const std::size_t end = buffer.LineEnd(line);
    // The size means two things: the number of rows when the text wraps, the width in cells when
    // it does not. SumLines adds up the first and takes the largest of the second.
    return wrap ? WrapRowCount(text, begin, end, cells) : RowCells(text, begin, end);
}

std::vector<std::size_t> WorkspaceEdit::MeasureLines(const EditBuffer& buffer, bool wrap, std::size_t cells)
{
    std::vector<std::size_t> sizes(buffer.LineCount());
    const auto measure = [&](std::size_t first, std::size_t last) {
        for (std::size_t line = first; line < last; ++line)
            sizes[line] = MeasureLine(buffer, line, wrap, cells);
    };
    // A big text's lines are measured in two halves at once.
    if (buffer.Size() < util::kHalvesUnits || sizes.size() < 2)
        measure(0, sizes.size());
    else
        util::RunHalvesAtOnce([&] { measure(0, sizes.size() / 2); }, [&] { measure(sizes.size() / 2, sizes.size()); });
    return sizes;
}

void WorkspaceEdit::Relayout()
{
    m_layoutCells = WrapCells();
    m_lineSizes = MeasureLines(m_buffer, m_wrap, m_layoutCells);
    SumLines();
}

// Measures the lines that an edit made (on any thread).
std::vector<std::size_t> WorkspaceEdit::MeasureChangedLines(const EditBuffer& buffer,
                                                            const EditBuffer::LineChange& change, bool wrap,
                                                            std::size_t cells)
{
    std::vector<std::size_t> fresh(change.inserted);
    for (std::size_t i = 0; i < change.inserted; ++i)
        fresh[i] = MeasureLine(buffer, change.first + i, wrap, cells);
    return fresh;
}

// Puts the sizes of the lines that an edit made in place of those it removed; the lines after
// them only move.
void WorkspaceEdit::UpdateLines(const EditBuffer::LineChange& change, const std::vector<std::size_t>& fresh)
{
    const auto first = m_lineSizes.begin() + static_cast<std::ptrdiff_t>(change.first);
    m_lineSizes.erase(first, first + static_cast<std::ptrdiff_t>(change.removed));
    m_lineSizes.insert(m_lineSizes.begin() + static_cast<std::ptrdiff_t>(change.first), fresh.begin(), fresh.end());
    SumLines();
}

void WorkspaceEdit::UpdateLines(const EditBuffer::LineChange& change)
{
    UpdateLines(change, MeasureChangedLines(m_buffer, change, m_wrap, m_layoutCells));
}

// The sums over all lines are plain passes over one number per line, cheap next to measuring
// any text.
void WorkspaceEdit::SetLineNumbers(bool shown)
{
    if (shown == LineNumbers())
        return;
    if (shown) {
        // A child made while its parent is on screen stays hidden until it is shown. The call at
        // the end then makes room for the column, or takes the room back once it is deleted.
        m_lineNumbers = new LineNumberColumn(this);
        m_lineNumbers->show();
    } else {
        delete m_lineNumbers;
        m_lineNumbers = nullptr;
    }
    UpdateLineNumberWidth();
}

int WorkspaceEdit::LineNumberWidth() const
{
    if (!m_lineNumbers)
        return 0;
    // Room for the digits of the last line's number, but two at least, so the text does not shift
    // when a tenth line comes: 99 lines take 2 digits, 100 take 3.
    const int digits = static_cast<int>(std::to_string(m_buffer.LineCount()).size());
    return static_cast<int>(std::ceil(std::max(digits, 2) * m_cellWidth)) + 2 * kMargin;
}

void WorkspaceEdit::UpdateLineNumberWidth()
{
    const int width = LineNumberWidth();
    // Setting the margin resizes the viewport, which can lead back here through resizeEvent,
    // Relayout and SumLines. By then the margin equals the width, as the number of lines is the
    // same, so the comparison ends the recursion.
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);  // a new width of the viewport lays wrapped rows out again
    if (m_lineNumbers) {
        const QRect area = viewport()->geometry();
        m_lineNumbers->setGeometry(area.left() - width, area.top(), width, area.height());
        m_lineNumbers->update();
    }
}

void WorkspaceEdit::PaintLineNumbers(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, palette().window());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const std::size_t firstRow = static_cast<std::size_t>(verticalScrollBar()->value());
    const std::size_t lastRow = std::min(RowCount(), firstRow + static_cast<std::size_t>(VisibleRows()) + 1);
    const int width = m_lineNumbers->width() - kMargin;
    for (std::size_t rowIndex = firstRow; rowIndex < lastRow; ++rowIndex) {
        const Row row = RowAt(rowIndex);
        if (row.begin != m_buffer.LineStart(row.line))
            continue;  // a wrapped line's later rows have no number
        const int top = static_cast<int>(rowIndex - firstRow) * m_lineHeight;
        painter.drawText(QRect(0, top, width, m_lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.line + 1));
    }
}

void WorkspaceEdit::SumLines()
{
    // The cached rows may belong to the text or the width before, so they are dropped before
    // anything below asks for rows.
    m_cachedLine = kNoLine;
    if (m_wrap) {
        // Entry i is the first row of line i, and the last entry is the number of rows: lines of
        // 1, 3 and 2 rows give 0, 1, 4, 6.
        m_rowPrefix.resize(m_lineSizes.size() + 1);
        m_rowPrefix[0] = 0;
        std::partial_sum(m_lineSizes.begin(), m_lineSizes.end(), m_rowPrefix.begin() + 1);
    } else {
        m_maxCells = m_lineSizes.empty() ? 0 : *std::max_element(m_lineSizes.begin(), m_lineSizes.end());
    }
    UpdateScrollBars();
    viewport()->update();
    UpdateLineNumberWidth();
}

std::size_t WorkspaceEdit::RowCount() const
{
    return m_wrap ? m_rowPrefix.back() : m_buffer.LineCount();
}

int WorkspaceEdit::VisibleRows() const
{
    return std::max(1, viewport()->height() / m_lineHeight);
}

void WorkspaceEdit::UpdateScrollBars()
{
    const int rows = static_cast<int>(std::min<std::size_t>(RowCount(), INT32_MAX));
    QScrollBar* vertical = verticalScrollBar();
    // The vertical bar counts rows, and its largest value puts the last row at the bottom: 100
    // rows with 30 visible scroll from 0 to 70. The horizontal bar counts pixels.
    vertical->setRange(0, std::max(0, rows - VisibleRows()));
    vertical->setPageStep(VisibleRows());
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    if (m_wrap) {
        horizontal->setRange(0, 0);
        return;
    }
    // One cell more than the widest line leaves room for the caret, or for a selected line break,
    // after its last character.
    const double contentWidth = static_cast<double>(m_maxCells + 1) * m_cellWidth + 2 * kMargin;
    const double excess = std::min(contentWidth - viewport()->width(), static_cast<double>(INT32_MAX));
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(excess))));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(static_cast<int>(std::ceil(m_cellWidth)));
}

const std::vector<std::size_t>& WorkspaceEdit::RowsOfLine(std::size_t line) const
{
    // Painting and caret moves often ask for the same line in succession, so the rows of the last
    // one are kept. The reference returned holds good until a call for another line fills the
    // vector anew.
    if (m_cachedLine != line) {
        const std::size_t begin = m_buffer.LineStart(line);
        m_cachedRows = m_wrap ? WrapRows(m_buffer.Text(), begin, m_buffer.LineEnd(line), m_layoutCells)
                              : std::vector<std::size_t>{begin};
        m_cachedLine = line;
    }
    return m_cachedRows;
}

WorkspaceEdit::Row WorkspaceEdit::RowAt(std::size_t row) const
{
    Row result;
    if (m_wrap) {
        const auto it = std::upper_bound(m_rowPrefix.begin(), m_rowPrefix.end() - 1, row);
        result.line = static_cast<std::size_t>(it - m_rowPrefix.begin()) - 1;
    } else {
        result.line = std::min(row, m_buffer.LineCount() - 1);
    }
    const std::vector<std::size_t>& rows = RowsOfLine(result.line);
    const std::size_t index = m_wrap ? std::min(row - m_rowPrefix[result.line], rows.size() - 1) : 0;
    result.begin = rows[index];
    result.end = index + 1 < rows.size() ? rows[index + 1] : m_buffer.LineEnd(result.line);
    return result;
}

// The row where pos shows; a position at a wrap point shows at the start of the row after it.
std::size_t WorkspaceEdit::RowIndexOf(std::size_t pos, Row* row) const
{
    const std::size_t line = m_buffer.LineOf(std::min(pos, m_buffer.Size()));
    const std::vector<std::size_t>& rows = RowsOfLine(line);
    // The last row that begins at or before pos: with rows at 0, 80 and 160, position 80 gives
    // index 1. The line's own beginning is not past pos, so the subtraction stays at zero or
    // above.
    const std::size_t index =
        static_cast<std::size_t>(std::upper_bound(rows.begin(), rows.end(), pos) - rows.begin()) - 1;
    row->line = line;
    row->begin = rows[index];
    row->end = index + 1 < rows.size() ? rows[index + 1] : m_buffer.LineEnd(line);
    return m_wrap ? m_rowPrefix[line] + index : line;
}

double WorkspaceEdit::XOf(const Row& row, std::size_t pos) const
{
    // A position outside the row counts as its nearer end. The result is in viewport pixels, so it
    // is negative for text scrolled out on the left.
    const std::size_t column = ColumnOf(m_buffer.Text(), row.begin, std::min(std::max(pos, row.begin), row.end));
    return kMargin + static_cast<double>(column) * m_cellWidth - horizontalScrollBar()->value();
}

std::size_t WorkspaceEdit::PosAt(const Row& row, double x) const
{
    const double column = (x - kMargin + horizontalScrollBar()->value()) / m_cellWidth;
    const std::size_t pos = PosAtColumn(m_buffer.Text(), row.begin, row.end, column);
    // The end of a wrapped row is the start of the next one; stay on this row.
    if (pos == row.end && row.end != m_buffer.LineEnd(row.line) && pos > row.begin)
        return m_buffer.PrevPos(pos);
    return pos;
}

std::size_t WorkspaceEdit::HitTest(QPointF point) const
{
    // Above or below the viewport (a drag going on outside) means the rows there.
    const double row = verticalScrollBar()->value() + std::floor(point.y() / m_lineHeight);
    // The floor above makes a point just over the top edge mean the row before: y = -5 with rows
    // of 20 pixels and the bar at 10 gives row 9. MoveCaret then scrolls to that row, which is how
    // a drag past the edge moves the view.
    const std::size_t index = std::min(static_cast<std::size_t>(std::max(0.0, row)), RowCount() - 1);
    return PosAt(RowAt(index), point.x());
}

QRect WorkspaceEdit::CaretRect() const
{
    return CaretRectAt(m_caret);
}

QRect WorkspaceEdit::CaretRectAt(std::size_t pos) const
{
    Row row;
    const std::size_t index = RowIndexOf(pos, &row);
    const auto top = (static_cast<long long>(index) - verticalScrollBar()->value()) * m_lineHeight;
    int x = static_cast<int>(std::floor(XOf(row, pos)));
    // With wrap, blanks at the end of a row hang past the edge; the caret among them stays at it.
    if (m_wrap)
        x = std::min(x, viewport()->width() - 1);
    return QRect(x, static_cast<int>(std::clamp<long long>(top, -m_lineHeight, INT32_MAX / 2)), 1, m_lineHeight);
}

void WorkspaceEdit::EnsureCaretVisible()
{
    ScrollTo(m_caret);
}

void WorkspaceEdit::ScrollTo(std::size_t pos)
{
    Row row;
    const auto index = static_cast<long long>(RowIndexOf(pos, &row));
    QScrollBar* vertical = verticalScrollBar();
    // Scrolls no further than needed: with 30 rows visible from row 10, row 45 sets the bar to 16,
    // which makes it the last visible one.
    if (index < vertical->value())
        vertical->setValue(static_cast<int>(index));
    else if (index >= vertical->value() + VisibleRows())
        vertical->setValue(static_cast<int>(index - VisibleRows() + 1));
    if (!m_wrap) {
        QScrollBar* horizontal = horizontalScrollBar();
        const double x = kMargin + static_cast<double>(ColumnOf(m_buffer.Text(), row.begin, pos)) * m_cellWidth;
        const double width = viewport()->width();
        // Sideways the view jumps by a third of its width, so that typing along a long line does
        // not scroll at each key: for x = 2000, cells of 10 pixels and a width of 900 the bar goes
        // to 1410, and the caret stands 590 pixels in.
        if (x < horizontal->value() + kMargin)
            horizontal->setValue(static_cast<int>(std::max(0.0, x - width / 3)));
        else if (x + m_cellWidth > horizontal->value() + width - kMargin)
            horizontal->setValue(static_cast<int>(x + m_cellWidth - width + width / 3));
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void WorkspaceEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    painter.setFont(font());
    const std::size_t firstRow = static_cast<std::size_t>(verticalScrollBar()->value());
    // One row more than fit in full, for the row cut off at the bottom edge.
    const std::size_t lastRow = std::min(RowCount(), firstRow + static_cast<std::size_t>(VisibleRows()) + 1);
    for (std::size_t rowIndex = firstRow; rowIndex < lastRow; ++rowIndex) {
        const Row row = RowAt(rowIndex);
        const int top = static_cast<int>(rowIndex - firstRow) * m_lineHeight;
        PaintHighlights(painter, row, top);
        PaintSelection(painter, row, top);
        PaintText(painter, row, top + m_ascent);
    }
    PaintCaret(painter);
    PaintDropCaret(painter);
}

// The selection behind the text of a row; a selected line break shows as one selected cell.
void WorkspaceEdit::PaintSelection(QPainter& painter, const Row& row, int top) const
{
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    if (selStart >= selEnd)
        return;
    // Just a line's last row can show its break, and the text's last line has none. With "abc" at
    // 0 to 3 and a selection from 3 to 5, a and b are both 3, and the one cell after the c is
    // filled.
    const bool breakSelected = row.end == m_buffer.LineEnd(row.line) && row.line + 1 < m_buffer.LineCount() &&
                               selStart <= row.end && selEnd > row.end;
    const std::size_t a = std::max(selStart, row.begin);
    const std::size_t b = std::min(selEnd, row.end);
    if (a < b || breakSelected) {
        const double x1 = a < b ? XOf(row, a) : XOf(row, row.end);
        const double x2 = XOf(row, std::max(a, b)) + (breakSelected ? m_cellWidth : 0);
        painter.fillRect(QRectF(x1, top, x2 - x1, m_lineHeight), palette().highlight());
    }
}

// The find bar's matches in the row, in the highlight colour lightened; an empty match as a thin
// bar.
void WorkspaceEdit::PaintHighlights(QPainter& painter, const Row& row, int top) const
{
    const std::vector<ops::Selection>& matches = Highlights();
    // A binary search, so a row costs little even with very many matches; it needs them in text
    // order. The comparison is strict so that an empty match at the row's beginning is kept.
    const auto first = std::partition_point(matches.begin(), matches.end(),
                                            [&row](const ops::Selection& match) { return match.end < row.begin; });
    QColor colour = palette().highlight().color();
    colour.setAlpha(90);
    for (auto match = first; match != matches.end() && match->start <= row.end; ++match) {
        const std::size_t a = std::max(match->start, row.begin);
        const std::size_t b = std::min(match->end, row.end);
        if (a > b)
            continue;
        const double x1 = XOf(row, a);
        const double x2 = a < b ? XOf(row, b) : x1 + 2;
        painter.fillRect(QRectF(x1, top, x2 - x1, m_lineHeight), colour);
    }
}

// The text of a row from the first character on screen: runs of plain ASCII in one call, every
// other character on its own cells so that the grid holds whatever face draws it.
void WorkspaceEdit::PaintText(QPainter& painter, const Row& row, double baseline) const
{
    const QFontMetricsF metrics(font());
    const std::u16string_view text = m_buffer.Text();
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    const QColor textColor = palette().text().color();
    const QColor selectedColor = palette().highlightedText().color();
    const QColor controlColor = palette().placeholderText().color();
    const double scrollX = horizontalScrollBar()->value();
    const double right = viewport()->width();

    std::size_t column = 0;
    // Drawing starts at the first character that shows, so a long line scrolled far to the right
    // is not drawn from its beginning. The loop below stops in the same way at the right edge.
    const auto skipColumns = static_cast<std::size_t>(std::max(0.0, scrollX / m_cellWidth));
    std::size_t pos = FirstPosPastColumn(text, row.begin, row.end, skipColumns, &column);
    QString run;
    double runX = 0;
    bool runSelected = false;
    // A run is drawn in one call and follows the font's own advances, so it keeps to the grid only
    // if the ASCII characters are as wide as the 0. It has to be flushed before anything that
    // draws on its own or skips cells, where the selection begins or ends, and once after the
    // loop.
    const auto flush = [&] {
        if (!run.isEmpty()) {
            painter.setPen(runSelected ? selectedColor : textColor);
            painter.drawText(QPointF(runX, baseline), run);
            run.clear();
        }
    };
    while (pos < row.end) {
        const double x = kMargin + static_cast<double>(column) * m_cellWidth - scrollX;
        if (x > right)
            break;
        const bool selected = pos >= selStart && pos < selEnd;
        std::size_t units = 1;
        const char32_t c = CodePointAt(text, pos, &units);
        if (c >= 0x20 && c < 0x7F) {
            if (run.isEmpty() || selected != runSelected) {
                flush();
                runX = x;
                runSelected = selected;
            }
            run.append(QChar(static_cast<char16_t>(c)));
            ++column;
        } else if (c == U'\t') {
            flush();
            // On to the next tab stop, counted from the row's beginning: if kTabCells is 8, column
            // 10 goes to 16 and column 16 to 24.
            column += kTabCells - column % kTabCells;
        } else {
            flush();
            QString glyph;
            if (c < 0x20 || c == 0x7F) {
                // Control characters show as their pictures (U+2400...), dimmed.
                glyph = QChar(static_cast<char16_t>(c == 0x7F ? 0x2421 : 0x2400 + c));
                painter.setPen(selected ? selectedColor : controlColor);
            } else {
                // Half a surrogate pair is no character that a font can draw, so U+FFFD shows in
                // its place; the text itself keeps the unit.
                const bool lone = units == 1 && util::IsSurrogate(c);
                glyph = lone
                            ? QString(QChar(0xFFFD))
                            : QString(reinterpret_cast<const QChar*>(text.data() + pos), static_cast<qsizetype>(units));
                painter.setPen(selected ? selectedColor : textColor);
            }
            // Centred in its cells: a fallback face's glyph is seldom exactly that wide.
            const int cells = CellWidth(c < 0x20 || c == 0x7F ? U'?' : c);
            const double spare = cells * m_cellWidth - metrics.horizontalAdvance(glyph);
            painter.drawText(QPointF(x + std::max(0.0, spare / 2), baseline), glyph);
            column += static_cast<std::size_t>(cells);
        }
        pos += units;
    }
    flush();
}

// The caret, and text being composed by an input method at it.
void WorkspaceEdit::PaintCaret(QPainter& painter) const
{
    if (!hasFocus() && m_preedit.isEmpty())
        return;
    const QRect caret = CaretRect();
    const QColor textColor = palette().text().color();
    if (!m_preedit.isEmpty()) {
        // Text being composed is not in the buffer yet: it is painted over what follows the caret,
        // underlined, and moves nothing.
        const double width = QFontMetricsF(font()).horizontalAdvance(m_preedit);
        const QRectF box(caret.left(), caret.top(), width, m_lineHeight);
        painter.fillRect(box, palette().base());
        painter.setPen(textColor);
        painter.drawText(QPointF(box.left(), caret.top() + m_ascent), m_preedit);
        painter.drawLine(QPointF(box.left(), box.bottom() - 1), QPointF(box.right(), box.bottom() - 1));
    } else if (m_caretShown) {
        painter.fillRect(caret.adjusted(0, 0, 1, 0), textColor);
    }
}

void WorkspaceEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width lays the text out again only if it changes the number of whole cells in a row,
    // so most small steps of a resize stay cheap in a big text.
    if (m_wrap && WrapCells() != m_layoutCells)
        Relayout();
    else
        UpdateScrollBars();
    UpdateLineNumberWidth();
}

void WorkspaceEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        Relayout();
    }
}

void WorkspaceEdit::scrollContentsBy(int, int)
{
    // The vertical bar moves in rows, so the deltas are no pixel offsets and the viewport is
    // painted again as a whole. The number column lies outside it and needs its own update.
    viewport()->update();
    if (m_lineNumbers)
        m_lineNumbers->update();
}

// ---- editing -----------------------------------------------------------------------------------

bool WorkspaceEdit::IsLongChange(std::size_t from, std::size_t to, std::size_t withUnits) const
{
    // What the change reads or writes besides moving the text after it: the whole text when
    // others hold it too (it is copied first), the removed and the inserted units, and the lines
    // it touches, which are measured again.
    const std::size_t copied = m_buffer.Shared().HeldElsewhere() ? m_buffer.Size() : 0;
    // Whole lines count, not just the range, because a changed line is measured in full: one
    // letter typed into a line of a million units touches the million.
    const std::size_t touched = m_buffer.LineEnd(m_buffer.LineOf(to)) - m_buffer.LineStart(m_buffer.LineOf(from));
    return copied + touched + withUnits >= kLongChangeUnits;
}

// Replaces the range, then brings the line sizes up to date, puts the caret behind the new text
// with nothing selected, and notifies. The range must be in order and within the text; callers see
// to that. The text passed in must stay valid until the call returns, since both the change and
// the notification can read it. An empty change returns before anything is called, and a locked
// control beeps.
void WorkspaceEdit::ReplaceRange(std::size_t from, std::size_t to, std::u16string_view text, EditKind kind,
                                 Breaks breaks)
{
    if (from == to && text.empty())
        return;
    if (m_locked) {
        QApplication::beep();
        return;
    }
    // Everything whose time grows with the text or the change, done on the buffer given.
    const bool listening = QAccessible::isActive();
    // Copies, because the window can go on handling events while a long change runs: a resize may
    // set another m_layoutCells meanwhile, and the comparison after the change finds that out.
    const std::size_t anchor = m_anchor;
    const std::size_t caret = m_caret;
    const std::size_t cells = m_layoutCells;
    std::u16string converted;
    std::u16string_view with = text;
    std::u16string removed;
    EditBuffer::LineChange lines;
    std::vector<std::size_t> sizes;
    std::size_t insertedUnits = 0;
    // Works on the buffer it is given, so the same steps serve m_buffer in place and the worker's
    // copy. Results go to the locals above, and the caret and line sizes follow later. The undo
    // history is written here too, which is why Undo, Redo and the context menu keep away from it
    // while m_locked is set.
    const auto change = [&](EditBuffer& buffer) {
        if (breaks == Breaks::FromElsewhere) {
            // From here the inserted text is a view of converted, which must therefore live until
            // the notification has read it. Without a listener just its length is still needed,
            // and insertedUnits keeps that.
            converted = WithCrLfBreaks(text);
            with = converted;
        }
        // Copied out before Replace takes it away, and only for a listener, as it may be the whole
        // text.
        if (listening)
            removed = buffer.Text().substr(from, to - from);
        lines = m_history.Replace(buffer, from, to, with, anchor, caret, kind);
        sizes = MeasureChangedLines(buffer, lines, m_wrap, cells);
        insertedUnits = with.size();
        if (!listening)
            std::u16string().swap(converted);  // freed on this thread: nobody reads it again
    };
    if (m_beforeEdit)
        m_beforeEdit();
    if (m_runLongWork && IsLongChange(from, to, text.size())) {
        // A big change runs as the window's long work: the control is locked meanwhile and keeps
        // showing its text, which the worker's copy shares until the change copies it.
        std::optional<EditBuffer> changed;
        // While this is set, keyPressEvent and inputMethodEvent queue what they get, so letters
        // typed during a big paste are not lost. ApplyTypedMeanwhile replays them, which is why
        // the flag is cleared before any way out.
        m_changeRunning = true;
        m_runLongWork([&] {
            util::PassPointOfNoReturn();  // the control's own undo has no way back from half a change
            changed.emplace(m_buffer);
            change(*changed);
        });
        m_changeRunning = false;
        if (!changed) {
            ApplyTypedMeanwhile();  // the window was busy: nothing changed, and the keys meet it as they are
            return;
        }
        std::swap(m_buffer, *changed);
    } else {
        change(m_buffer);
    }
    // A resize while the work ran laid the old text out at another width: all lines again.
    if (cells != m_layoutCells)
        Relayout();
    else
        UpdateLines(lines, sizes);
    ++m_revision;
    m_highlights.reset();
    m_typed = true;
    // The length after conversion counts, not that of the text passed in: if "a\nb" becomes
    // "a\r\nb", an insertion at 10 ends at 14.
    m_anchor = m_caret = from + insertedUnits;
    m_goalColumn = -1;
    EnsureCaretVisible();
    RestartBlink();
    if (listening)
        NotifyAccessibleTextChanged(this, from, removed, with);
    NotifySelectionMoved();
    if (m_changed)
        m_changed();
    ApplyTypedMeanwhile();
}

void WorkspaceEdit::ApplyTypedMeanwhile()
{
    // One at a time from the front: a key that starts a long change of its own queues what comes
    // meanwhile behind the rest, and that change applies them all in order when it ends.
    while (!m_changeRunning && !m_typedMeanwhile.empty()) {
        // Taken out of the queue before it is handled, because the handler can come back here
        // through ReplaceRange and must not find the same event again.
        const std::unique_ptr<QEvent> event = std::move(m_typedMeanwhile.front());
        m_typedMeanwhile.pop_front();
        if (event->type() == QEvent::InputMethod)
            inputMethodEvent(static_cast<QInputMethodEvent*>(event.get()));
        else
            keyPressEvent(static_cast<QKeyEvent*>(event.get()));
    }
}

void WorkspaceEdit::ReplaceSelection(std::u16string_view with, EditKind kind)
{
    ReplaceRange(SelectionStart(), SelectionEnd(), with, kind);
}

void WorkspaceEdit::DeleteOrSelection(std::size_t otherEnd)
{
    // A selection is removed as it stands and otherEnd ignored. Without one, the text between the
    // caret and otherEnd goes, on whichever side that lies: caret 10 and otherEnd 7 remove 7 to
    // 10.
    if (m_anchor == m_caret)
        ReplaceRange(std::min(m_caret, otherEnd), std::max(m_caret, otherEnd), u"", EditKind::Deleting);
    else
        ReplaceSelection(u"", EditKind::Other);
}

void WorkspaceEdit::Undo()
{
    if (m_locked) {
        QApplication::beep();
        return;
    }
    if (m_beforeEdit)
        m_beforeEdit();
    // The history works straight on m_buffer here, on the calling thread, hence the lock check
    // above: a long change may be using the same history. An empty result changes nothing on
    // screen.
    ShowUndoneOrRedone(m_history.Undo(m_buffer));
}

void WorkspaceEdit::Redo()
{
    if (m_locked) {
        QApplication::beep();
        return;
    }
    if (m_beforeEdit)
        m_beforeEdit();
    ShowUndoneOrRedone(m_history.Redo(m_buffer));
}

void WorkspaceEdit::ShowUndoneOrRedone(const std::optional<editor::EditHistory::Applied>& applied)
{
    if (!applied)
        return;
    // The line sizes are brought up to date before the caret moves, since EnsureCaretVisible looks
    // up rows in them. Anchor and caret come from the history, so the selection belonging to that
    // step returns.
    UpdateLines(applied->lines);
    m_typed = true;
    m_anchor = applied->anchor;
    m_caret = applied->caret;
    EnsureCaretVisible();
    NotifyAccessibleTextChanged(this, applied->from, applied->removed, applied->inserted);
    NotifySelectionMoved();
    if (m_changed)
        m_changed();
}

void WorkspaceEdit::Copy() const
{
    if (m_anchor != m_caret)
        QGuiApplication::clipboard()->setMimeData(SelectionForClipboard());
}

SharedTextMimeData* WorkspaceEdit::SelectionForClipboard() const
{
    // The clipboard gets the shared text and a range in it, without the plain text being made
    // first. Both callers hand the object to setMimeData, which takes ownership.
    return new SharedTextMimeData(m_buffer.Shared(), SelectionStart(), SelectionEnd());
}

void WorkspaceEdit::PasteFrom(QClipboard::Mode mode)
{
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData(mode);
    if (!offered)
        return;
    // Text this program put there is taken as it is, without making the plain text first.
    if (const auto* own = dynamic_cast<const SharedTextMimeData*>(offered)) {
        if (!own->Range().empty())
            InsertText(own->Range());
        return;
    }
    const QString text = offered->text();
    if (!text.isEmpty())
        InsertText(ToU16View(text));
}

void WorkspaceEdit::Cut()
{
    if (m_anchor == m_caret)
        return;
    // Copying comes first, since the replacement drops the selection that Copy reads.
    Copy();
    ReplaceSelection(u"", EditKind::Other);
}

void WorkspaceEdit::Paste()
{
    PasteFrom(QClipboard::Clipboard);
}

bool WorkspaceEdit::HasClipboardText()
{
    // Without reading the text, which may be a whole big text handed over lazily.
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (const auto* own = dynamic_cast<const SharedTextMimeData*>(offered))
        return !own->Range().empty();
    return offered && offered->hasText();
}

void WorkspaceEdit::UpdateSelectionClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // This is the separate selection clipboard of X11-like desktops, which a middle click pastes.
    // An empty selection leaves the text selected last in place there.
    if (clipboard->supportsSelection() && m_anchor != m_caret)
        clipboard->setMimeData(SelectionForClipboard(), QClipboard::Selection);
}

// ---- caret movement -----------------------------------------------------------------------------

void WorkspaceEdit::MoveCaret(std::size_t pos, bool keepAnchor)
{
    // The goal column is left alone here, because vertical moves come through this method too and
    // need it kept; MoveByKey resets it after the other moves.
    m_caret = pos;
    if (!keepAnchor)
        m_anchor = pos;
    EnsureCaretVisible();
    RestartBlink();
    NotifySelectionMoved();
}

// Where moving the caret rows up or down lands: at the column it had when the vertical moves
// began, which the moves keep while they go on.
std::size_t WorkspaceEdit::VerticalTarget(std::size_t caret, std::ptrdiff_t rows)
{
    Row row;
    const auto index = static_cast<std::ptrdiff_t>(RowIndexOf(caret, &row));
    // A negative value means that no vertical move is going on. The first one notes the column and
    // later ones keep it: from column 40 through a line of 5 cells, the caret returns to 40 on the
    // next long line.
    if (m_goalColumn < 0)
        m_goalColumn = static_cast<double>(ColumnOf(m_buffer.Text(), row.begin, caret));
    const std::ptrdiff_t target = index + rows;
    if (target < 0)
        return 0;
    if (target >= static_cast<std::ptrdiff_t>(RowCount()))
        return m_buffer.Size();
    // PosAt adds the scroll offset back, so subtracting it here makes the result independent of
    // how far the view is scrolled.
    return PosAt(RowAt(static_cast<std::size_t>(target)),
                 kMargin + m_goalColumn * m_cellWidth - horizontalScrollBar()->value());
}

void WorkspaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_changeRunning) {
        // Qt may delete the event once the handler returns, so a clone goes into the queue.
        m_typedMeanwhile.emplace_back(event->clone());
        event->accept();
        return;
    }
    if (!MoveByKey(event) && !EditByKey(event)) {
        event->ignore();
        return;
    }
    event->accept();
    viewport()->update();
}

// The platform's caret and selection keys: the motion and whether it extends the selection.
bool WorkspaceEdit::MoveByKey(const QKeyEvent* event)
{
    struct MotionKey {
        QKeySequence::StandardKey key;
        Motion motion;
        bool select;
    };
    static constexpr MotionKey kMotionKeys[] = {
        {QKeySequence::MoveToPreviousChar, Motion::Left, false},
        {QKeySequence::MoveToNextChar, Motion::Right, false},
        {QKeySequence::MoveToPreviousWord, Motion::WordLeft, false},
        {QKeySequence::MoveToNextWord, Motion::WordRight, false},
        {QKeySequence::MoveToPreviousLine, Motion::Up, false},
        {QKeySequence::MoveToNextLine, Motion::Down, false},
        {QKeySequence::MoveToPreviousPage, Motion::PageUp, false},
        {QKeySequence::MoveToNextPage, Motion::PageDown, false},
        {QKeySequence::MoveToStartOfLine, Motion::RowStart, false},
        {QKeySequence::MoveToEndOfLine, Motion::RowEnd, false},
        {QKeySequence::MoveToStartOfDocument, Motion::Start, false},
        {QKeySequence::MoveToEndOfDocument, Motion::End, false},
        {QKeySequence::SelectPreviousChar, Motion::Left, true},
        {QKeySequence::SelectNextChar, Motion::Right, true},
        {QKeySequence::SelectPreviousWord, Motion::WordLeft, true},
        {QKeySequence::SelectNextWord, Motion::WordRight, true},
        {QKeySequence::SelectPreviousLine, Motion::Up, true},
        {QKeySequence::SelectNextLine, Motion::Down, true},
        {QKeySequence::SelectPreviousPage, Motion::PageUp, true},
        {QKeySequence::SelectNextPage, Motion::PageDown, true},
        {QKeySequence::SelectStartOfLine, Motion::RowStart, true},
        {QKeySequence::SelectEndOfLine, Motion::RowEnd, true},
        {QKeySequence::SelectStartOfDocument, Motion::Start, true},
        {QKeySequence::SelectEndOfDocument, Motion::End, true},
    };
    for (const MotionKey& entry : kMotionKeys) {
        if (event->matches(entry.key)) {
            MoveCaret(MotionTarget(entry.motion, entry.select), entry.select);
            if (entry.select)
                UpdateSelectionClipboard();
            const bool vertical = entry.motion == Motion::Up || entry.motion == Motion::Down ||
                                  entry.motion == Motion::PageUp || entry.motion == Motion::PageDown;
            if (!vertical)
                m_goalColumn = -1;
            return true;
        }
    }
    return false;
}

// Where a caret or selection key moves the caret; Page Up and Down scroll by the page too.
std::size_t WorkspaceEdit::MotionTarget(Motion motion, bool select)
{
    const bool hadSelection = m_anchor != m_caret;
    const std::size_t caret = m_buffer.CaretPos(m_caret);
    Row row;
    switch (motion) {
    // With a selection, Left and Right without Shift just drop it: for 5 to 9 they go to 5 and to
    // 9, not one character beyond.
    case Motion::Left: return hadSelection && !select ? SelectionStart() : m_buffer.PrevPos(caret);
    case Motion::Right: return hadSelection && !select ? SelectionEnd() : m_buffer.NextPos(caret);
    case Motion::WordLeft: return m_buffer.PrevWordPos(caret);
    case Motion::WordRight: return m_buffer.NextWordPos(caret);
    case Motion::Up: return VerticalTarget(caret, -1);
    case Motion::Down: return VerticalTarget(caret, 1);
    case Motion::PageUp:
    case Motion::PageDown: {
        const int page = motion == Motion::PageUp ? -VisibleRows() : VisibleRows();
        const std::size_t target = VerticalTarget(caret, page);
        // The view scrolls by as many rows as the caret moves, which keeps the caret at its height
        // on screen away from the ends of the text.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
        return target;
    }
    case Motion::RowStart: RowIndexOf(caret, &row); return row.begin;
    case Motion::RowEnd:
        RowIndexOf(caret, &row);
        // The end of a wrapped row is the start of the next, so the caret stops before the row's
        // last character: in a row from 0 to 80 of single-unit characters it goes to 79.
        return row.end == m_buffer.LineEnd(row.line) ? row.end : m_buffer.PrevPos(row.end);
    case Motion::Start: return 0;
    case Motion::End: return m_buffer.Size();
    }
    return caret;
}

// The keys that edit: the clipboard, undo and redo, deleting and typing. False for a key that
// is none of them.
bool WorkspaceEdit::EditByKey(const QKeyEvent* event)
{
    // The order counts: the platform's editing sequences are tried before the plain keys, and
    // typing text comes last. A key recognised here returns true even if the control is locked or
    // there is nothing to undo, so it does not travel on to the parent.
    const std::size_t caret = m_buffer.CaretPos(m_caret);
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        Redo();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        DeleteOrSelection(m_buffer.PrevWordPos(caret));
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        DeleteOrSelection(m_buffer.NextWordPos(caret));
    } else if (event->matches(QKeySequence::Delete)) {
        DeleteOrSelection(m_buffer.NextPos(caret));
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        DeleteOrSelection(m_buffer.PrevPos(caret));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter and Shift+Enter alike type an ordinary line break.
        ReplaceSelection(u"\r\n", EditKind::Typing);
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ReplaceSelection(u"\t", EditKind::Typing);
    } else if (IsTypable(event->text()) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ReplaceSelection(ToU16View(event->text()), EditKind::Typing);
    } else {
        return false;
    }
    return true;
}

// Tab types a tab character; Shift+Tab still moves the focus back.
bool WorkspaceEdit::focusNextPrevChild(bool next)
{
    // Returning false makes QWidget pass the Tab key on to keyPressEvent, where EditByKey types
    // it.
    if (next)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- input methods ------------------------------------------------------------------------------

void WorkspaceEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Just committed text has to wait; an event with nothing but composing text changes m_preedit,
    // which is no part of the buffer being worked on.
    if (m_changeRunning && !event->commitString().isEmpty()) {
        m_typedMeanwhile.emplace_back(event->clone());
        event->accept();
        return;
    }
    if (!event->commitString().isEmpty())
        ReplaceRange(SelectionStart(), SelectionEnd(), ToU16View(event->commitString()), EditKind::Typing,
                     Breaks::FromElsewhere);
    m_preedit = event->preeditString();
    event->accept();
    viewport()->update();
}

QVariant WorkspaceEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees a window within the caret's line, and positions count from its
    // beginning. For caret 10000 in a line from 0 to 50000 the window is 9488 to 10512 and the
    // cursor position 512. An anchor outside it is reported at the nearer edge.
    const std::size_t caret = std::min(m_caret, m_buffer.Size());
    const std::size_t line = m_buffer.LineOf(caret);
    const std::size_t from =
        std::max(m_buffer.LineStart(line), caret > kSurroundingUnits ? caret - kSurroundingUnits : 0);
    const std::size_t to = std::min(m_buffer.LineEnd(line), caret + kSurroundingUnits);
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CaretRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorPosition: return static_cast<int>(std::min(caret, to) - from);
    case Qt::ImAnchorPosition: return static_cast<int>(std::clamp(m_anchor, from, to) - from);
    case Qt::ImSurroundingText: return ToQString(std::u16string_view(m_buffer.Text()).substr(from, to - from));
    case Qt::ImCurrentSelection: return ToQString(SelectedText().substr(0, kSurroundingUnits));
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- the mouse, the focus, the menu --------------------------------------------------------------

void WorkspaceEdit::mousePressEvent(QMouseEvent* event)
{
    // A third click selects the line even inside the selection the double click made.
    if (event->button() == Qt::LeftButton && IsTripleClick(event)) {
        SelectLine(HitTest(event->position()));
    } else if (PressInSelection(event)) {
        return;
    } else if (event->button() == Qt::LeftButton) {
        MoveCaret(HitTest(event->position()), event->modifiers() & Qt::ShiftModifier);
        m_goalColumn = -1;
        m_dragging = true;
        viewport()->update();
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // Moving the caret to the click first empties the selection, so the paste inserts there
        // and does not replace selected text.
        MoveCaret(HitTest(event->position()), false);
        PasteFrom(QClipboard::Selection);
        viewport()->update();
    }
}

void WorkspaceEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (MoveFromSelection(event))
        return;
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    MoveCaret(HitTest(event->position()), true);
    viewport()->update();
}

void WorkspaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (ReleaseInSelection(event))
        return;
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // Offered once, at the end of the drag, and not at each move of the mouse.
        UpdateSelectionClipboard();
    }
}

void WorkspaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::size_t pos = HitTest(event->position());
    m_anchor = m_buffer.WordStart(pos);
    m_caret = m_buffer.WordEnd(pos);
    // The button is still down here, but moving the mouse must not turn the selected word into a
    // drag. Time and place are noted for IsTripleClick.
    m_dragging = false;
    m_doubleClick = Click{event->timestamp(), event->position()};
    EnsureCaretVisible();
    UpdateSelectionClipboard();
    NotifySelectionMoved();
    viewport()->update();
}

bool WorkspaceEdit::IsTripleClick(const QMouseEvent* event)
{
    // Taken and cleared at once, so a double click counts for the next left press only. The
    // timestamps are unsigned, so their order is checked before subtracting. With an interval of
    // 400, a double click at 1000 and a press at 1399 make a triple click; a press at 1400 does
    // not.
    const std::optional<Click> doubleClick = std::exchange(m_doubleClick, std::nullopt);
    const QStyleHints* hints = QGuiApplication::styleHints();
    return doubleClick && event->timestamp() >= doubleClick->timestamp &&
           event->timestamp() - doubleClick->timestamp < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
           (event->position() - doubleClick->position).manhattanLength() <= hints->mouseDoubleClickDistance();
}

// The whole line with its line break, as text boxes select it.
void WorkspaceEdit::SelectLine(std::size_t pos)
{
    const std::size_t line = m_buffer.LineOf(pos);
    m_anchor = m_buffer.LineStart(line);
    // The caret lands at the start of the next line, behind the break; the last line has no break
    // and ends with the text.
    m_caret = line + 1 < m_buffer.LineCount() ? m_buffer.LineStart(line + 1) : m_buffer.Size();
    m_goalColumn = -1;
    m_dragging = false;
    UpdateSelectionClipboard();
    NotifySelectionMoved();
    RestartBlink();
}

void WorkspaceEdit::NotifySelectionMoved()
{
    if (m_onChange)
        m_onChange();
    if (m_anchor == m_notifiedAnchor && m_caret == m_notifiedCaret)
        return;
    // The same stretch with its ends exchanged, 3 to 7 becoming 7 to 3, is a caret move and no
    // selection change; nor is a bare caret going from 5 to 6. Dropping a selection counts,
    // because the old ends still differed.
    const bool selectionChanged = std::minmax(m_anchor, m_caret) != std::minmax(m_notifiedAnchor, m_notifiedCaret) &&
                                  (m_anchor != m_caret || m_notifiedAnchor != m_notifiedCaret);
    m_notifiedAnchor = m_anchor;
    m_notifiedCaret = m_caret;
    NotifyAccessibleSelection(this, m_anchor, m_caret, selectionChanged);
}

void WorkspaceEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void WorkspaceEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void WorkspaceEdit::RestartBlink()
{
    // Shown at once, so the caret stays visible while it moves. cursorFlashTime is a whole cycle:
    // 1000 ms makes it toggle after 500, and 0 or less leaves it steady.
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void WorkspaceEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    // Repaints just the caret's surroundings: PaintCaret fills two pixels, and the strip takes in
    // one more on either side.
    viewport()->update(CaretRect().adjusted(-1, 0, 2, 0));
}

void WorkspaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const bool hasSelection = m_anchor != m_caret;
    QMenu menu(this);
    // While locked, a change of the text may be under way on the window's worker: its own undo
    // is not looked at.
    menu.addAction(ToQString(u"撤消(&U)"), this, &WorkspaceEdit::Undo)
        ->setEnabled(!m_locked && m_history.UndoCount() != 0);
    menu.addAction(ToQString(u"恢复(&R)"), this, &WorkspaceEdit::Redo)
        ->setEnabled(!m_locked && m_history.RedoCount() != 0);
    menu.addSeparator();
    menu.addAction(ToQString(u"剪切(&T)"), this, &WorkspaceEdit::Cut)->setEnabled(hasSelection);
    menu.addAction(ToQString(u"复制(&C)"), this, &WorkspaceEdit::Copy)->setEnabled(hasSelection);
    menu.addAction(ToQString(u"粘贴(&P)"), this, &WorkspaceEdit::Paste)->setEnabled(HasClipboardText());
    menu.addAction(ToQString(u"删除(&D)"), this, [this] { ReplaceSelection(u"", EditKind::Other); })
        ->setEnabled(hasSelection);
    menu.addSeparator();
    menu.addAction(ToQString(u"全选(&A)"), this, &WorkspaceEdit::SelectAll)->setEnabled(m_buffer.Size() != 0);
    if (!m_menuActions.isEmpty()) {
        menu.addSeparator();
        menu.addActions(m_menuActions);
    }
    // The menu runs an event loop of its own until it closes, so the lock may change meanwhile;
    // Undo, Redo and ReplaceRange check it again.
    menu.exec(event->globalPos());
    event->accept();
}

}  // namespace app
