// Where characters stand on the edit control's grid: cell widths, tab stops, hitting a column,
// and where wrapped rows break.

#include "editor/TextCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextCellsTest, Columns)
{
    struct Row {
        const char* what;
        std::u16string row;
        std::vector<std::size_t> columns;  // the column of every position, and the end
    };
    const Row rows[] = {
        {"ASCII", u"ab", {0, 1, 2}},
        {"tabs run to the next multiple of eight", u"a\tb\t\tc", {0, 1, 8, 9, 16, 24, 25}},
        {"wide Chinese, fullwidth and ideographic space", u"中Ａ\u3000x", {0, 2, 4, 6, 7}},
        {"a combining mark takes no cell", u"e\u0301x", {0, 1, 1, 2}},
        {"a wide character beyond the BMP is one character of two cells", u"\U00020000x", {0, 2, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (std::size_t pos = 0; pos < row.columns.size(); ++pos)
            EXPECT_EQ(editor::ColumnOf(row.row, 0, pos), row.columns[pos]) << "at " << pos;
        EXPECT_EQ(editor::RowCells(row.row, 0, row.row.size()), row.columns.back());
    }
}

TEST(TextCellsTest, PosAtColumn)
{
    struct Row {
        const char* what;
        std::u16string row;
        double column;
        std::size_t pos;
    };
    const Row rows[] = {
        {"left half of a cell", u"abc", 1.4, 1},
        {"right half goes to the next", u"abc", 1.6, 2},
        {"before the row", u"abc", -3.0, 0},
        {"past the end", u"abc", 40.0, 3},
        {"inside a wide character, left", u"中文", 2.9, 1},
        {"inside a wide character, right", u"中文", 3.1, 2},
        {"never inside a surrogate pair", u"\U00020000\U00020000", 2.5, 2},
        {"inside a tab", u"\tx", 5.0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(editor::PosAtColumn(row.row, 0, row.row.size(), row.column), row.pos);
    }
}

TEST(TextCellsTest, Wrap)
{
    struct Row {
        const char* what;
        std::u16string line;
        std::size_t cells;
        std::vector<std::size_t> rows;
    };
    const Row rows[] = {
        {"fits", u"abc def", 7, {0}},
        {"after the last blank that fits", u"abc def ghi", 9, {0, 8}},
        {"no blank: anywhere", u"abcdefgh", 3, {0, 3, 6}},
        {"a combining mark after a full row stays on it", u"abc\u0301de", 3, {0, 4}},
        {"a wide character does not split", u"a中文", 2, {0, 1, 2}},
        {"a row holds at least one character", u"中文", 1, {0, 1}},
        {"the blank that does not fit starts the next row", u"abc def", 3, {0, 3, 4}},
        {"ideographic space is a blank", u"中\u3000文字", 5, {0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(editor::WrapRows(row.line, 0, row.line.size(), row.cells), row.rows);
        EXPECT_EQ(editor::WrapRowCount(row.line, 0, row.line.size(), row.cells), row.rows.size());
    }
}

}  // namespace
