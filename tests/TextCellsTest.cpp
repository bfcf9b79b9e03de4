// Where characters stand on the edit control's grid: cell widths, tab stops, hitting a column,
// and where wrapped rows break (by the Unicode line-breaking rules, checked against ICU).

#include "editor/TextCells.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>

#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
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

// A row of millions of units is counted in two halves at once: whatever stands at the split (a
// tab whose width depends on the first half, a surrogate pair, a wide character), the count is
// the column at its end.
TEST(TextCellsTest, LongRowsCountAsOne)
{
    const std::size_t size = (std::size_t{4} << 20) + 11;
    const std::size_t middle = size / 2;
    struct Row {
        const char* what;
        std::vector<std::pair<std::size_t, std::u16string>> placed;  // put at these positions
    };
    const Row rows[] = {
        {"printable ASCII only", {}},
        {"a tab just after the split, after an odd first half", {{3, u"中"}, {middle + 1, u"\t"}}},
        {"a tab at the split", {{middle, u"\t"}}},
        {"tabs on both sides and wide characters", {{5, u"\t中"}, {middle - 3, u"\t"}, {middle + 2, u"中\t中\t"}}},
        {"a surrogate pair across the split", {{middle - 1, u"\U00020000"}, {middle + 4, u"\t"}}},
        {"a high surrogate alone before the split", {{middle - 1, u"\xD800"}, {middle + 4, u"\t"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::u16string text(size, u'a');
        for (const auto& [at, units] : row.placed)
            text.replace(at, units.size(), units);
        EXPECT_EQ(editor::RowCells(text, 0, text.size()), editor::ColumnOf(text, 0, text.size()));
        EXPECT_EQ(editor::RowCells(text, 7, text.size() - 2), editor::ColumnOf(text, 7, text.size() - 2));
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

// Rows break where the line-breaking rules allow: Chinese between characters, Latin after spaces
// and hyphens, closing punctuation never at the start of a row, words longer than a row by cells.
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
        {"a blank that does not fit hangs past the edge", u"abc def", 3, {0, 4}},
        {"ideographic space is a blank", u"中\u3000文字", 5, {0, 2}},
        {"a run of Chinese breaks between characters", u"中文中文中文", 5, {0, 2, 4}},
        {"Latin words before Chinese share a row with it", u"second line 中文中中中中", 14, {0, 13}},
        {"Chinese fills the row after Latin words", u"second line 中文中中中中", 16, {0, 14}},
        {"。 and ， never start a row: the character before them moves along", u"中文。中文，中文", 4, {0, 1, 3, 4, 6}},
        {"「 stays with what follows it, 」 with what it follows", u"中文「中文」", 6, {0, 2, 4}},
        {"a word longer than the row breaks by cells", u"a verylongword end", 6, {0, 2, 8, 15}},
        {"a hex dump breaks after a space, which hangs", u"4F 4F 4F 4F", 8, {0, 9}},
        {"after a hyphen", u"well-known words", 7, {0, 5, 11}},
        {"an opening bracket holds on to what follows it, across spaces", u"ab ( cd", 6, {0, 3}},
        {"a number's sign and point stay with it", u"x -1.25", 6, {0, 2}},
        {"leading blanks hang and break", u"    indented", 6, {0, 4, 10}},
        {"a tab hangs like a space", u"ab\tcd", 4, {0, 3}},
        {"an emoji outside the BMP is never split", u"ab\U0001F600\U0001F600", 3, {0, 2, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(editor::WrapRows(row.line, 0, row.line.size(), row.cells), row.rows);
        EXPECT_EQ(editor::WrapRowCount(row.line, 0, row.line.size(), row.cells), row.rows.size());
    }
}

// Rows computed straight from all of ICU's boundaries: a row ends at its last boundary before
// the first character that does not fit (blanks and characters without cells always fit: they
// hang), else at that character. The control's wrap asks ICU only near the edge of a row and
// skips it for ASCII letters, digits and spaces; this checks that it still gives ICU's rows on
// texts of every kind, and that a line inside a text wraps as the line alone does.
std::vector<std::size_t> RowsFromIcu(const std::u16string& line, std::size_t cells)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
    iterator->setText(text);
    std::set<std::size_t> boundaries;
    for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next())
        boundaries.insert(static_cast<std::size_t>(b));
    // The first character after the row's first that does not fit, or the end.
    const auto overflow = [&](std::size_t start) {
        std::size_t units = 1;
        for (std::size_t p = start; p < line.size(); p += units) {
            const char32_t c = editor::CodePointAt(line, p, &units);
            const bool blank = c == U' ' || c == U'\t' || c == U'\u3000';
            if (p > start && !blank && editor::CellWidth(c) != 0 && editor::ColumnOf(line, start, p + units) > cells)
                return p;
        }
        return line.size();
    };
    std::vector<std::size_t> rows{0};
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t limit = overflow(start);
        const auto last = boundaries.upper_bound(limit);
        const std::size_t stop = last != boundaries.begin() && *std::prev(last) > start ? *std::prev(last) : limit;
        if (stop < line.size())
            rows.push_back(stop);
        start = stop;
    }
    return rows;
}

TEST(TextCellsTest, WrapAgreesWithIcu)
{
    struct Alphabet {
        const char* what;
        std::vector<std::u16string> pieces;
        int samples = 1000;
        std::size_t shortest = 1;  // pieces in a line, and up to 39 more
    };
    // Long lines of Chinese where now and then a row's edge needs ICU, far into the line.
    std::vector<std::u16string> mostlyChinese(200, u"中文字中文字中文字中文字中文字中文字中文字中文字中文字中文字");
    mostlyChinese.insert(mostlyChinese.end(), {u"，", u"a b", u"「"});
    const Alphabet alphabets[] = {
        {"long lines of Chinese", mostlyChinese, 6, 1000},
        {"hex dumps and plain words", {u"4", u"F", u"a", u"Z", u"0", u" ", u" ", u"   "}},
        {"ASCII punctuation", {u"a", u"7", u" ", u"-", u".", u",", u"(", u")", u"/", u"'", u"\"", u"$", u"%", u"\t"}},
        {"Chinese and Latin",
         {u"中", u"文", u"。", u"，", u"、", u"「", u"」", u"a", u"b", u" ", u"\u3000", u"1", u"！"}},
        {"Chinese, Latin words and what binds them",
         {u"中", u"a", u"1", u" ", u"  ", u"(", u"「", u")", u"$", u"-", u".", u"\"", u"'", u"%", u"々", u"ー"}},
        {"marks, emoji, wide and control characters",
         {u"e", u"\u0301", u"\U0001F600", u"\U00020000", u"Ａ", u"\u200B", u"\u00A0", u" ", u"x", u"\x01"}},
    };
    std::mt19937 random(15);
    for (const Alphabet& alphabet : alphabets) {
        SCOPED_TRACE(alphabet.what);
        std::uniform_int_distribution<std::size_t> piece(0, alphabet.pieces.size() - 1);
        for (int sample = 0; sample < alphabet.samples; ++sample) {
            std::u16string line;
            const std::size_t pieces = alphabet.shortest + static_cast<std::size_t>(sample) % 40;
            for (std::size_t i = 0; i < pieces; ++i)
                line += alphabet.pieces[piece(random)];
            const std::size_t cells = alphabet.shortest == 1 ? 1 + static_cast<std::size_t>(sample) % 13
                                                             : 7 + 13 * static_cast<std::size_t>(sample);
            const std::vector<std::size_t> expected = RowsFromIcu(line, cells);
            ASSERT_EQ(editor::WrapRows(line, 0, line.size(), cells), expected)
                << "cells " << cells << " line " << testing::PrintToString(line);
            // The same line inside a text, after a line of its own.
            const std::u16string text = u"before\r\n" + line + u"\r\n";
            std::vector<std::size_t> shifted;
            for (const std::size_t pos : expected)
                shifted.push_back(pos + 8);
            ASSERT_EQ(editor::WrapRows(text, 8, 8 + line.size(), cells), shifted);
        }
    }
}

}  // namespace
