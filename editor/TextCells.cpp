#include "editor/TextCells.h"
#include "util/TwoHalves.h"
#include "util/Utf.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

namespace editor {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth characters: two cells.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and invisible format characters: no cell of their own.
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

template <std::size_t N> bool InRanges(const Range (&ranges)[N], char32_t c)
{
    const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                     [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(ranges) && c <= std::prev(it)->last;
}

int WidthByRanges(char32_t c)
{
    if (c < 0x300)
        return 1;
    if (InRanges(kZero, c))
        return 0;
    return InRanges(kWide, c) ? 2 : 1;
}

// What one unit takes as CellsAt counts it, for every unit of the basic plane, looked up rather
// than searched: the cells, or kSpecialUnit for the two that need more than the unit (a tab,
// which runs to the next stop; a high surrogate, which may start a pair). One load per unit and
// a branch that is almost never taken, whatever the mix of scripts: a big text's lines are all
// measured when it is shown.
constexpr std::uint8_t kSpecialUnit = 0xFF;

const std::array<std::uint8_t, 0x10000>& UnitCells()
{
    static const std::array<std::uint8_t, 0x10000> cells = [] {
        std::array<std::uint8_t, 0x10000> table{};
        for (char32_t c = 0; c < 0x10000; ++c)
            table[c] = static_cast<std::uint8_t>(WidthByRanges(c));
        table[u'\t'] = kSpecialUnit;
        for (char32_t c = 0xD800; c <= 0xDBFF; ++c)
            table[c] = kSpecialUnit;
        return table;
    }();
    return cells;
}

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// The cells that the character at pos takes when it starts at column col; its length in units.
std::size_t CellsAt(std::u16string_view text, std::size_t pos, std::size_t col, std::size_t* units)
{
    const char16_t c = text[pos];
    const std::uint8_t cells = UnitCells()[c];
    if (cells != kSpecialUnit) [[likely]] {
        *units = 1;
        return cells;
    }
    if (c == u'\t') {
        *units = 1;
        return kTabCells - col % kTabCells;
    }
    return static_cast<std::size_t>(CellWidth(CodePointAt(text, pos, units)));
}

// Whether every unit of [begin, end) is one that inClass takes. Blocks of 16 without an early
// exit inside, which the compiler vectorises; a text of other units leaves at its first block.
template <class Class> bool AllUnitsIn(const char16_t* begin, const char16_t* end, Class inClass)
{
    while (begin != end) {
        const char16_t* blockEnd = begin + std::min<std::ptrdiff_t>(16, end - begin);
        unsigned outside = 0;
        for (; begin != blockEnd; ++begin)
            outside |= static_cast<unsigned>(!inClass(*begin));
        if (outside != 0)
            return false;
    }
    return true;
}

// Whether [begin, end) holds only printable ASCII (blanks included): one cell each, no tab
// stops. Hex dumps and logs are mostly this.
bool AllPlainAscii(const char16_t* begin, const char16_t* end)
{
    return AllUnitsIn(begin, end,
                      [](char16_t c) { return static_cast<char16_t>(c - u' ') <= static_cast<char16_t>(u'~' - u' '); });
}

bool IsAsciiAlnum(char16_t c)
{
    return static_cast<char16_t>((c | 0x20) - u'a') < 26 || static_cast<char16_t>(c - u'0') < 10;
}

bool IsAsciiWordOrSpace(char16_t c)
{
    return c == u' ' || IsAsciiAlnum(c);
}

// Whether [begin, end) holds only ASCII letters, digits and spaces.
bool AllAsciiWordsOrSpaces(const char16_t* begin, const char16_t* end)
{
    return AllUnitsIn(begin, end, IsAsciiWordOrSpace);
}

// CJK ideographs (class ID of the line-breaking rules): between two of them a row may always
// break, whatever stands around them.
bool IsIdeograph(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// The last position in (rowStart, pos] that follows a blank and holds none, or rowStart.
std::size_t LastAfterBlanks(std::u16string_view text, std::size_t rowStart, std::size_t pos)
{
    for (std::size_t p = pos; p > rowStart; --p) {
        if (IsBlank(text[p - 1]) && !IsBlank(text[p]))
            return p;
    }
    return rowStart;
}

// The iterator of ICU's line-breaking rules, made once per thread: making one loads and
// compiles its rules, pointing it at another line costs next to nothing. Null if ICU fails.
icu::BreakIterator* ThreadLineIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// Where the line-breaking rules allow a row of one line to end. The iterator is given the line
// only when a row needs it, which most lines of a text never do (they fit in one row), and from a
// little before that row: rules look back a few characters at most (an opening bracket before
// spaces, a number), and the line's start is the start of a text for them. The iterator then only
// steps forward through the line, as the rows go: asking it for the boundary before a position
// instead (preceding) makes it search back for a safe place to start from, to the line's start
// in base64 or Thai, which made a long line quadratic. Where the rows in between did without it
// (Chinese, ASCII words) and it lags far behind, it starts afresh before the row.
class LineBreaks {
public:
    LineBreaks(std::u16string_view text, std::size_t begin, std::size_t end) : m_text(text), m_begin(begin), m_end(end)
    {}
    ~LineBreaks() { utext_close(&m_window); }
    LineBreaks(const LineBreaks&) = delete;
    LineBreaks& operator=(const LineBreaks&) = delete;

    // The last break opportunity in (rowStart, pos], or rowStart when there is none.
    std::size_t LastUpTo(std::size_t rowStart, std::size_t pos)
    {
        std::size_t known = rowStart;
        if (KnownLastUpTo(rowStart, pos, &known))
            return known;
        icu::BreakIterator* iterator = Reach(rowStart, pos);
        if (iterator == nullptr)
            return LastAfterBlanks(m_text, rowStart, pos);
        // Rows only go forward: each starts at or after the last boundary reached before it.
        while (m_next <= pos) {
            m_last = m_next;
            m_next = Following(iterator);
        }
        return std::max(rowStart, m_last);
    }

private:
    // The rules' answer where the neighbours of pos decide it, which is where most rows of
    // Chinese and mixed text end: between two ideographs, between an ideograph and an ASCII
    // letter or digit, and before an ASCII word that follows an ideograph, or spaces after an
    // ideograph, a letter or a digit. False when ICU must decide.
    bool KnownLastUpTo(std::size_t rowStart, std::size_t pos, std::size_t* found) const
    {
        const char16_t c = m_text[pos];
        if (IsIdeograph(c) && (IsIdeograph(m_text[pos - 1]) || IsAsciiAlnum(m_text[pos - 1]))) {
            *found = pos;
            return true;
        }
        if (!IsAsciiAlnum(c))
            return false;
        std::size_t word = pos;  // where the ASCII word that holds pos starts: no break inside it
        while (word > rowStart && IsAsciiAlnum(m_text[word - 1]))
            --word;
        if (word == rowStart) {
            *found = rowStart;
            return true;
        }
        std::size_t spaces = word;
        while (spaces > m_begin && m_text[spaces - 1] == u' ')
            --spaces;
        const bool afterIdeograph = IsIdeograph(m_text[word - 1]);
        const bool afterSpaces =
            spaces < word && (spaces == m_begin || IsAsciiAlnum(m_text[spaces - 1]) || IsIdeograph(m_text[spaces - 1]));
        *found = word;
        return afterIdeograph || afterSpaces;
    }

    // The iterator, set to [a little before rowStart, the line's end) unless it is already set
    // and not far behind pos; null when ICU failed or the line is longer than its offsets reach
    // (2^31 units), where breaking after blanks stands in for the rules.
    icu::BreakIterator* Reach(std::size_t rowStart, std::size_t pos)
    {
        icu::BreakIterator* iterator = ThreadLineIterator();
        if (m_failed || iterator == nullptr)
            return nullptr;
        if (m_bound && (m_next > pos || pos - m_next <= kFarBehind))
            return iterator;
        const std::size_t from = rowStart - std::min(rowStart - m_begin, kContext);
        UErrorCode status = U_ZERO_ERROR;
        if (m_end - from < static_cast<std::size_t>(INT32_MAX)) {
            utext_openUChars(&m_window, m_text.data() + from, static_cast<std::int64_t>(m_end - from), &status);
            iterator->setText(&m_window, status);
        }
        m_bound = U_SUCCESS(status) && m_end - from < static_cast<std::size_t>(INT32_MAX);
        m_failed = !m_bound;
        if (m_failed)
            return nullptr;
        m_base = from;
        m_last = m_base + static_cast<std::size_t>(iterator->first());  // the window's start, not after rowStart
        m_next = Following(iterator);
        return iterator;
    }

    // The boundary after the iterator's; past every position at the line's end.
    std::size_t Following(icu::BreakIterator* iterator) const
    {
        const std::int32_t next = iterator->next();
        return next == icu::BreakIterator::DONE ? SIZE_MAX : m_base + static_cast<std::size_t>(next);
    }

    static constexpr std::size_t kContext = 64;      // units before a row that the rules may look at
    static constexpr std::size_t kFarBehind = 4096;  // units the iterator steps through rather than start afresh

    std::u16string_view m_text;
    std::size_t m_begin;
    std::size_t m_end;
    UText m_window = UTEXT_INITIALIZER;
    bool m_bound = false;
    bool m_failed = false;
    std::size_t m_base = 0;  // where the iterator's text starts
    std::size_t m_last = 0;  // the last boundary reached
    std::size_t m_next = 0;  // the boundary after it
};

// Where the row that starts at rowStart ends when rows hold at most `cells` cells.
std::size_t RowEnd(std::u16string_view text, std::size_t rowStart, std::size_t end, std::size_t cells,
                   LineBreaks& breaks)
{
    // A row of ASCII letters, digits and spaces (hex dumps, plain words): every character takes
    // one cell and the rules break exactly after every run of spaces, so neither the cells nor
    // ICU need asking. The first character past the edge that is not a space overflows.
    if (end - rowStart > cells && AllAsciiWordsOrSpaces(text.data() + rowStart, text.data() + rowStart + cells + 1)) {
        std::size_t past = rowStart + cells;
        while (past < end && text[past] == u' ')
            ++past;
        if (past == end)
            return end;
        if (IsAsciiAlnum(text[past])) {
            const std::size_t at = LastAfterBlanks(text, rowStart, past);
            return at > rowStart ? at : past;
        }
    }
    std::size_t col = 0;
    std::size_t units = 1;
    // Whether the row so far holds only ASCII letters, digits and spaces, broken as above.
    bool plain = true;
    for (std::size_t i = rowStart; i < end; i += units) {
        const char16_t c = text[i];
        const std::size_t width = CellsAt(text, i, col, &units);
        plain = plain && IsAsciiWordOrSpace(c);
        // Blanks hang past the edge and marks take no cell: only other characters overflow.
        if (width != 0 && !IsBlank(c) && col + width > cells && i > rowStart) {
            const std::size_t at = plain ? LastAfterBlanks(text, rowStart, i) : breaks.LastUpTo(rowStart, i);
            return at > rowStart ? at : i;
        }
        col += width;
    }
    return end;
}

// The rows of a line: their count, and their starts after the first when rowStarts is given.
std::size_t WrapLine(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells,
                     std::vector<std::size_t>* rowStarts)
{
    LineBreaks breaks(text, begin, end);
    std::size_t count = 1;
    for (std::size_t pos = RowEnd(text, begin, end, cells, breaks); pos < end;
         pos = RowEnd(text, pos, end, cells, breaks)) {
        ++count;
        if (rowStarts != nullptr)
            rowStarts->push_back(pos);
    }
    return count;
}

}  // namespace

int CellWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    if (c < 0x10000 && UnitCells()[c] != kSpecialUnit)
        return UnitCells()[c];
    return WidthByRanges(c);
}

char32_t CodePointAt(std::u16string_view text, std::size_t pos, std::size_t* units)
{
    const char16_t c = text[pos];
    if (util::IsHighSurrogate(c) && pos + 1 < text.size() && util::IsLowSurrogate(text[pos + 1])) {
        *units = 2;
        return util::CombineSurrogates(c, text[pos + 1]);
    }
    *units = 1;
    return c;
}

std::size_t ColumnOf(std::u16string_view text, std::size_t begin, std::size_t pos)
{
    // CellsAt's common case in the loop itself: this is what measures a big text's lines.
    const std::array<std::uint8_t, 0x10000>& unitCells = UnitCells();
    std::size_t col = 0;
    for (std::size_t i = begin; i < pos;) {
        const std::uint8_t cells = unitCells[text[i]];
        if (cells != kSpecialUnit) [[likely]] {
            col += cells;
            ++i;
            continue;
        }
        std::size_t units = 1;
        col += CellsAt(text, i, col, &units);
        i += units;
    }
    return col;
}

std::size_t PosAtColumn(std::u16string_view text, std::size_t begin, std::size_t end, double column)
{
    std::size_t col = 0;
    std::size_t units = 1;
    for (std::size_t i = begin; i < end; i += units) {
        const std::size_t cells = CellsAt(text, i, col, &units);
        if (column < static_cast<double>(col) + static_cast<double>(cells) / 2.0)
            return i;
        col += cells;
    }
    return end;
}

std::size_t FirstPosPastColumn(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t column,
                               std::size_t* startColumn)
{
    std::size_t col = 0;
    std::size_t units = 1;
    std::size_t i = begin;
    for (; i < end; i += units) {
        const std::size_t cells = CellsAt(text, i, col, &units);
        if (col + cells > column)
            break;
        col += cells;
    }
    *startColumn = col;
    return i;
}

namespace {

std::size_t CountRowCells(std::u16string_view text, std::size_t begin, std::size_t end)
{
    if (AllPlainAscii(text.data() + begin, text.data() + end))
        return end - begin;
    return ColumnOf(text, begin, end);
}

// The second half of a row, counted before the first half's width is known. Only a tab depends
// on the column it starts at, and after a tab the column is a multiple of the tab stop whatever
// came before: so the half is the cells before its first tab, then that tab, then the rest as
// counted from a tab stop.
struct SecondHalfCells {
    std::size_t beforeTab = 0;
    bool hasTab = false;
    std::size_t afterTab = 0;

    std::size_t From(std::size_t column) const
    {
        const std::size_t atTab = column + beforeTab;
        return hasTab ? beforeTab + (kTabCells - atTab % kTabCells) + afterTab : beforeTab;
    }
};

SecondHalfCells CountSecondHalf(std::u16string_view text, std::size_t begin, std::size_t end)
{
    SecondHalfCells cells;
    const std::size_t tab = text.substr(0, end).find(u'\t', begin);
    if (tab == std::u16string_view::npos) {
        cells.beforeTab = CountRowCells(text, begin, end);
        return cells;
    }
    cells.beforeTab = CountRowCells(text, begin, tab);
    cells.hasTab = true;
    cells.afterTab = CountRowCells(text, tab + 1, end);
    return cells;
}

}  // namespace

std::size_t RowCells(std::u16string_view text, std::size_t begin, std::size_t end)
{
    if (end - begin < util::kHalvesUnits)
        return CountRowCells(text, begin, end);
    // A surrogate pair stays whole in the first half.
    std::size_t middle = begin + (end - begin) / 2;
    if (util::IsLowSurrogate(text[middle]) && util::IsHighSurrogate(text[middle - 1]))
        ++middle;
    std::size_t first = 0;
    SecondHalfCells second;
    util::RunHalvesAtOnce([&] { first = CountRowCells(text, begin, middle); },
                          [&] { second = CountSecondHalf(text, middle, end); });
    return first + second.From(first);
}

std::vector<std::size_t> WrapRows(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells)
{
    std::vector<std::size_t> rows{begin};
    WrapLine(text, begin, end, cells, &rows);
    return rows;
}

std::size_t WrapRowCount(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells)
{
    return WrapLine(text, begin, end, cells, nullptr);
}

}  // namespace editor
