// What the status line counts: characters (a surrogate pair is one), the bytes of a piece in an
// encoding, and the style of the line breaks.

#include <gtest/gtest.h>

#include <string>

#include "workspace/StatusCounts.h"

namespace {

using workspace::LineBreaks;

struct BreaksCase {
    const char* name;
    std::u16string text;
    LineBreaks style;
};

class LineBreakStyle : public testing::TestWithParam<BreaksCase> {};

TEST_P(LineBreakStyle, NamesTheBreaksTheTextHolds)
{
    EXPECT_EQ(workspace::LineBreakStyle(GetParam().text), GetParam().style);
}

const BreaksCase kBreaksCases[] = {
    {"None", u"abc", LineBreaks::None},
    {"Empty", u"", LineBreaks::None},
    {"CrLf", u"a\r\nb\r\n", LineBreaks::CrLf},
    {"Lf", u"a\nb", LineBreaks::Lf},
    {"LoneCrAtTheEnd", u"a\r", LineBreaks::Cr},
    {"CrLfAndLf", u"a\r\nb\nc", LineBreaks::Mixed},
    {"CrLfAndLoneCr", u"a\r\nb\rc", LineBreaks::Mixed},
    // LF CR is a LF and then a lone CR.
    {"LfThenCr", u"a\n\rb", LineBreaks::Mixed},
};

INSTANTIATE_TEST_SUITE_P(Texts, LineBreakStyle, testing::ValuesIn(kBreaksCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StatusCounts, CharactersCountPairsOnce)
{
    EXPECT_EQ(workspace::CountCharacters(u"a\U0001F600b"), 3u);
    // A lone surrogate is one character of its own.
    EXPECT_EQ(workspace::CountCharacters(std::u16string{u'a', char16_t{0xD800}, u'b'}), 3u);
}

TEST(StatusCounts, BytesInTheChosenEncoding)
{
    const workspace::PieceCounts gbk = workspace::CountPiece(u"a中", util::Encoding::CodePage936);
    EXPECT_EQ(gbk.characters, 2u);
    EXPECT_EQ(gbk.bytes, 3u);
    EXPECT_EQ(workspace::SelectionText(gbk), u"选中 2 字符，3 字节");
    EXPECT_EQ(workspace::CountPiece(u"a中", util::Encoding::Utf8).bytes, 4u);
}

}  // namespace
