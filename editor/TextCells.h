#pragma once
// Where characters stand in the workspace edit control. The control draws a fixed-pitch grid:
// an ordinary character takes one cell, a wide East Asian character two, a combining mark none,
// and a tab runs to the next multiple of eight cells from the start of its row. Measuring by
// cells instead of shaping whole lines is what keeps a line of millions of characters cheap:
// the control only ever measures and draws the part of a line that it shows.
//
// Every function takes a row as [begin, end) positions of a text without line breaks inside;
// no Qt here.

#include <cstddef>
#include <string_view>
#include <vector>

namespace editor {

constexpr std::size_t kTabCells = 8;

// The cells of one character (a code point, so a surrogate pair is one character).
int CellWidth(char32_t c);
// The code point at pos and the number of units it takes (2 for a whole surrogate pair).
char32_t CodePointAt(std::u16string_view text, std::size_t pos, std::size_t* units);

// The cell column where pos stands in the row that starts at begin.
std::size_t ColumnOf(std::u16string_view text, std::size_t begin, std::size_t pos);
// The position in [begin, end) whose left edge is nearest to column (ties go left); never
// inside a surrogate pair.
std::size_t PosAtColumn(std::u16string_view text, std::size_t begin, std::size_t end, double column);
// The first position in [begin, end) whose cells reach past column, and the column it starts
// at: where drawing a row scrolled sideways by column cells begins.
std::size_t FirstPosPastColumn(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t column,
                               std::size_t* startColumn);
// The cells of [begin, end) as one row.
std::size_t RowCells(std::u16string_view text, std::size_t begin, std::size_t end);

// The start of every row of the line [begin, end) when wrapped at `cells`; at least {begin}.
// Rows end where the Unicode line-breaking rules allow (ICU's line break iterator): Chinese
// between characters, other scripts after their spaces and hyphens, never before closing
// punctuation such as 。 or ，. Blanks (spaces, tabs, ideographic spaces) at the end of a row
// hang past its edge. A row with no allowed break that fits ends before the character that does
// not fit (a row holds at least one character).
std::vector<std::size_t> WrapRows(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells);
std::size_t WrapRowCount(std::u16string_view text, std::size_t begin, std::size_t end, std::size_t cells);

}  // namespace editor
