#include "ops/LineOps.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "util/Utf.h"

namespace {

using ops::LineOrder;

struct OrderCase {
    const char* name;
    LineOrder order;
    std::u16string text;
    std::u16string expected;
    std::string locale = {};
};

class Reorder : public testing::TestWithParam<OrderCase> {};

// The UTF-16 path as the window runs it, and the UTF-8 path as orvitools-cli runs it with --raw
// (breaks as they are) and without (every break written as LF): the same lines in the same order.
TEST_P(Reorder, GivesTheLinesInOrder)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(ops::ReorderLines(c.text, c.order, c.locale), c.expected);

    const std::string utf8 = util::ToUtf8(c.text);
    EXPECT_EQ(ops::ReorderLines(utf8, c.order, ops::WrittenBreaks::AsTheyAre, c.locale), util::ToUtf8(c.expected));
    std::string lf = util::ToUtf8(c.expected);
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
        lf.erase(at, 1);
    EXPECT_EQ(ops::ReorderLines(utf8, c.order, ops::WrittenBreaks::Lf, c.locale), lf);
}

const OrderCase kOrderCases[] = {
    // Where the breaks go: each stays at its place, so a final break stays final and a text
    // without one gets none.
    {"EmptyTextHasNoLines", LineOrder::CodePoint, u"", u""},
    {"OneLineWithoutBreak", LineOrder::CodePoint, u"b", u"b"},
    {"FinalBreakStaysFinal", LineOrder::CodePoint, u"b\r\nc\r\na\r\n", u"a\r\nb\r\nc\r\n"},
    {"NoFinalBreakGetsNone", LineOrder::CodePoint, u"b\r\nc\r\na", u"a\r\nb\r\nc"},
    {"EmptyLinesSortFirst", LineOrder::CodePoint, u"b\r\n\r\na\r\n\r\n", u"\r\n\r\na\r\nb\r\n"},
    {"OnlyBreaks", LineOrder::CodePoint, u"\r\n\r\n", u"\r\n\r\n"},
    {"LoneLfEndsALine", LineOrder::CodePoint, u"b\na\n", u"a\nb\n"},
    {"MixedBreaksStayInPlace", LineOrder::CodePoint, u"c\r\nb\na", u"a\r\nb\nc"},
    {"LoneCrIsPartOfTheLine", LineOrder::CodePoint, u"b\rz\r\na\r\n", u"a\r\nb\rz\r\n"},
    {"BlanksCount", LineOrder::CodePoint, u"a\r\n a\r\n\ta\r\n", u"\ta\r\n a\r\na\r\n"},
    // Code point order over scripts: U+FF01 is below U+1F600 although its UTF-16 unit is above
    // the surrogates; a prefix comes before the longer line.
    {"MixedScriptsInCodePointOrder", LineOrder::CodePoint, u"😀\r\n！\r\n中\r\né\r\nz\r\nZ\r\nab\r\na\r\n",
     u"Z\r\na\r\nab\r\nz\r\né\r\n中\r\n！\r\n😀\r\n"},
    {"SurrogatePairsAmongThemselves", LineOrder::CodePoint, u"\U0001F601\r\n\U00010000\r\n\U0001F600\r\n\uFFFF\r\n",
     u"\uFFFF\r\n\U00010000\r\n\U0001F600\r\n\U0001F601\r\n"},

    // As LC_ALL=C sort -s -n (its output for these lines, written out).
    {"NumericAsSortN", LineOrder::Numeric,
     u"10\r\n9\r\n-1\r\n-0\r\n0\r\nabc\r\n\r\n  2\r\n\t3\r\n1.5\r\n1.50\r\n1.05\r\n.5\r\n-.5\r\n007\r\n+3\r\n1e3\r\n- "
     u"5\r\n--2\r\n3.\r\n99999999999999999999\r\n100000000000000000000\r\n-10\r\n-9.9\r\n1.5x\r\n0.0\r\n",
     u"-10\r\n-9.9\r\n-1\r\n-.5\r\n-0\r\n0\r\nabc\r\n\r\n+3\r\n- 5\r\n--2\r\n0.0\r\n.5\r\n1e3\r\n1.05\r\n1.5\r\n1."
     u"50\r\n1.5x\r\n  2\r\n\t3\r\n3.\r\n007\r\n9\r\n10\r\n99999999999999999999\r\n100000000000000000000\r\n"},
    {"NumericIsStable", LineOrder::Numeric, u"2 b\r\n1 z\r\n2 a\r\n1 y\r\nx", u"x\r\n1 z\r\n1 y\r\n2 b\r\n2 a"},
    {"NumericFullWidthDigitsAreNoNumber", LineOrder::Numeric, u"１\r\n0.5\r\n", u"１\r\n0.5\r\n"},

    // ICU's collation with numbers by value: a beside A, accents after the letter, file2 before
    // file10; the root order puts Han after Latin, Chinese puts it first, in pinyin order.
    {"NaturalInTheRootLocale", LineOrder::Natural,
     u"file10\r\nfile2\r\nFile1\r\nb\r\nB\r\nA\r\na\r\né\r\ne\r\n10\r\n9\r\n张\r\n李\r\n",
     u"9\r\n10\r\na\r\nA\r\nb\r\nB\r\ne\r\né\r\nFile1\r\nfile2\r\nfile10\r\n张\r\n李\r\n"},
    {"NaturalInPinyinOrder", LineOrder::Natural, u"赵\r\n张\r\nb\r\n王\r\n李\r\n阿\r\n9\r\n",
     u"9\r\n阿\r\n李\r\n王\r\n张\r\n赵\r\nb\r\n", "zh_CN"},
    // Beyond the first bytes of their keys the lines are compared by the collator itself.
    {"NaturalOnLongCommonBeginnings", LineOrder::Natural,
     u"a long common beginning of many lines 10\r\na long common beginning of many lines 9\r\n"
     u"a long common beginning of many lines 9 and more",
     u"a long common beginning of many lines 9\r\na long common beginning of many lines 9 and more\r\n"
     u"a long common beginning of many lines 10"},
    // á and a with a combining acute accent collate equal: they keep their order.
    {"NaturalIsStable", LineOrder::Natural, u"a\u0301\r\n\u00E1\r\na\u0301\r\n", u"a\u0301\r\n\u00E1\r\na\u0301\r\n"},
    {"NaturalWithAnUnknownLocaleIsRoot", LineOrder::Natural, u"b\r\nA\r\na", u"a\r\nA\r\nb", "xx_YY"},

    {"ReversedLikeTac", LineOrder::Reversed, u"a\r\nb\r\n\r\nc\r\n", u"c\r\n\r\nb\r\na\r\n"},
    {"ReversedWithoutFinalBreak", LineOrder::Reversed, u"a\r\nb\nc", u"c\r\nb\na"},
    // An empty line that comes last without a break is the empty "line" after a final break:
    // as with tac, it is no line of its own there.
    {"ReversedLeadingEmptyLine", LineOrder::Reversed, u"\r\na", u"a\r\n"},
    {"ReversedOneLine", LineOrder::Reversed, u"a\r\n", u"a\r\n"},

    {"UniqueKeepsTheFirstInOrder", LineOrder::Unique, u"b\r\na\r\nb\r\n\r\na\r\n\r\nc\r\n", u"b\r\na\r\n\r\nc\r\n"},
    {"UniqueWithoutFinalBreak", LineOrder::Unique, u"a\r\nb\r\na", u"a\r\nb"},
    {"UniqueIsExact", LineOrder::Unique, u"a\r\nA\r\na \r\n\u00E1\r\na\u0301\r\na\r\n",
     u"a\r\nA\r\na \r\n\u00E1\r\na\u0301\r\n"},
    {"UniqueAllEqual", LineOrder::Unique, u"😀\r\n😀\r\n😀", u"😀"},
};

INSTANTIATE_TEST_SUITE_P(Orders, Reorder, testing::ValuesIn(kOrderCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ForEachLine, GivesEachLineWithItsBreak)
{
    std::u16string seen;
    ops::ForEachLine(u"a\r\nb\n\r\nc\rd", [&seen](std::u16string_view line, std::u16string_view lineBreak) {
        seen += u"[" + std::u16string(line) + u"|" + std::u16string(lineBreak) + u"]";
    });
    EXPECT_EQ(seen, u"[a|\r\n][b|\n][|\r\n][c\rd|]");
}

// --- against the standard tools ---------------------------------------------------------------

// Lines a log or a list would hold, drawn with repeats: words, Chinese, Greek, characters beyond
// U+FFFF, numbers of every form sort -n reads (signs, points, leading zeros, blanks before them),
// tabs and empty lines. LF line ends, a final one included.
std::string GeneratedLines(std::size_t count)
{
    const std::vector<std::string> pieces = {
        "alpha",
        "Beta",
        "gamma",
        "中文",
        "数据",
        "Ελληνικά",
        "é",
        "😀",
        "\xF0\x9D\x90\x80",
        "ＡＢ",
        "-",
        "-0",
        "0",
        "007",
        "42",
        "3.14",
        "3.140",
        "-2.5",
        ".5",
        "-.5",
        "1e3",
        "99999999999999999999999",
        "+7",
        " ",
        "\t",
        "x y",
        "2",
        "10",
        "file2",
        "file10",
        "_",
        "~",
        "\x7F",
    };
    std::mt19937 random(20260101);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 4);
    std::vector<std::string> pool;
    for (int i = 0; i < 400; ++i) {
        std::string line;
        for (int n = length(random); n > 0; --n)
            line += pieces[piece(random)];
        pool.push_back(line);
    }
    std::uniform_int_distribution<std::size_t> drawn(0, pool.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += pool[drawn(random)] + "\n";
    return text;
}

struct ToolCase {
    const char* name;
    LineOrder order;
    const char* command;  // reads the file "in", in the test's folder
};

class AgainstTool : public testing::TestWithParam<ToolCase> {};

TEST_P(AgainstTool, GivesTheToolsOutput)
{
    const ToolCase& c = GetParam();
    const TempDir dir;
    // More lines than a sort takes in one piece: its two halves are sorted at once and merged.
    const std::string input = GeneratedLines(100000);
    TempDir::Write(dir / "in", input);
    const std::string command = "cd '" + dir.Path().string() + "' && LC_ALL=C " + c.command + " <in >out";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string expected = TempDir::Read(dir / "out");
    ASSERT_FALSE(expected.empty());

    EXPECT_TRUE(ops::ReorderLines(input, c.order, ops::WrittenBreaks::Lf) == expected);
    // The window's path: the same lines with CR LF breaks.
    const std::u16string decoded = *util::FromUtf8(input);
    std::u16string text;
    for (const char16_t unit : decoded) {
        if (unit == u'\n')
            text += u'\r';
        text += unit;
    }
    std::string result = util::ToUtf8(ops::ReorderLines(text, c.order));
    std::erase(result, '\r');
    EXPECT_TRUE(result == expected);
}

const ToolCase kToolCases[] = {
    {"SortLinesAsSortS", LineOrder::CodePoint, "sort -s"},
    {"SortLinesNumericAsSortSN", LineOrder::Numeric, "sort -s -n"},
    {"ReverseLineOrderAsTac", LineOrder::Reversed, "tac"},
    {"UniqueLinesAsAwk", LineOrder::Unique, "awk '!seen[$0]++'"},
};

INSTANTIATE_TEST_SUITE_P(StandardTools, AgainstTool, testing::ValuesIn(kToolCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Natural order has no standard tool with ICU's rules: it is checked against a plain stable sort by
// each line's whole sort key, on lines that collate alike in many ways (a and á, a composed and a
// decomposed á, numbers with leading zeros), more of them than one piece of the sort takes, and
// its UTF-8 path against its UTF-16 path.
TEST(NaturalOrder, AsAStableSortByWholeSortKeys)
{
    std::string input = GeneratedLines(70000);
    const std::vector<std::string> alike = {"a\xCC\x81 7\n", "\xC3\xA1 7\n", "\xC3\xA1 007\n", "A 7\n", "a 7\n"};
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i)
        input += alike[random() % alike.size()];
    const std::u16string text = *util::FromUtf8(input);

    for (const std::string locale : {"", "zh_CN"}) {
        SCOPED_TRACE(locale);
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(locale.c_str(), &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::vector<std::pair<std::string, std::u16string>> lines;  // sort key, line with its LF
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t lf = text.find(u'\n', start);
            const std::u16string line = text.substr(start, lf - start);
            const auto length = static_cast<int32_t>(line.size());
            std::string key(static_cast<std::size_t>(ucol_getSortKey(collator, line.data(), length, nullptr, 0)), '\0');
            ucol_getSortKey(collator, line.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
            lines.emplace_back(key, line + u"\n");
            start = lf + 1;
        }
        ucol_close(collator);
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::u16string expected;
        for (const auto& line : lines)
            expected += line.second;

        EXPECT_TRUE(ops::ReorderLines(text, LineOrder::Natural, locale) == expected);
        EXPECT_TRUE(ops::ReorderLines(input, LineOrder::Natural, ops::WrittenBreaks::AsTheyAre, locale) ==
                    util::ToUtf8(expected));
    }
}

}  // namespace
