#include "editor/TextCells.h"
#include "util/Utf.h"

#include <algorithm>
#include <iterator>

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

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// The cells that the character at pos takes when it starts at column col; its length in units.
std::size_t CellsAt(std::u16string_view text, std::size_t pos, std::size_t col, std::size_t* units)
{
    const char16_t c = text[pos];
    if (c < 0x80) {
        *units = 1;
        return c == u'\t' ? kTabCells - col % kTabCells : 1;
    }
    return static_cast<std::size_t>(CellWidth(CodePointAt(text, pos, units)));
}

// Whether [begin, end) holds only characters of one cell that never start a tab stop or a
// wrap opportunity: printable ASCII without blanks, or with them if blanks are allowed. Written
// without an early exit so that the compiler vectorises it; hex dumps and logs are mostly this.
bool AllPlainAscii(const char16_t* begin, const char16_t* end, bool blanksAllowed)
{
    const char16_t lowest = blanksAllowed ? u' ' : u'!';
    unsigned outside = 0;
    for (const char16_t* p = begin; p != end; ++p)
        outside |= static_cast<unsigned>(static_cast<char16_t>(*p - lowest) > static_cast<char16_t>(u'~' - lowest));
    return outside == 0;
}

}  // namespace

int CellWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    if (InRanges(kZero, c))
        return 0;
    return InRanges(kWide, c) ? 2 : 1;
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
    std::size_t col = 0;
    std::size_t units = 1;
    for (std::size_t i = begin; i < pos; i += units)
        col += CellsAt(text, i, col, &units);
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

std::size_t RowCells(std::u16string_view text, std::size_t begin, std::size_t end)
{
    if (AllPlainAscii(text.data() + begin, text.data() + end, true))
        return end - begin;
    return ColumnOf(text, begin, end);
}

std::size_t WrapRowEnd(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells)
{
    // A full row without a blank breaks right after its last cell (unless a combining mark
    // follows, which still belongs to it).
    std::size_t units = 1;
    if (end - begin > cells && AllPlainAscii(text.data() + begin, text.data() + begin + cells, false) &&
        CellWidth(CodePointAt(text, begin + cells, &units)) != 0)
        return begin + cells;
    std::size_t col = 0;
    std::size_t afterBlank = 0;  // 0: no blank fits in the row yet
    for (std::size_t i = begin; i < end; i += units) {
        const std::size_t width = CellsAt(text, i, col, &units);
        if (col + width > cells && i > begin)
            return afterBlank != 0 ? afterBlank : i;
        col += width;
        if (IsBlank(text[i]))
            afterBlank = i + units;
    }
    return end;
}

std::vector<std::size_t> WrapRows(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells)
{
    std::vector<std::size_t> rows{begin};
    for (std::size_t pos = WrapRowEnd(text, begin, end, cells); pos < end; pos = WrapRowEnd(text, pos, end, cells))
        rows.push_back(pos);
    return rows;
}

std::size_t WrapRowCount(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells)
{
    std::size_t count = 1;
    for (std::size_t pos = WrapRowEnd(text, begin, end, cells); pos < end; pos = WrapRowEnd(text, pos, end, cells))
        ++count;
    return count;
}

}  // namespace editor
