/*
 * Checks the exact output of the text operations: rewriting lines, the length report, reversing,
 * removing characters, grouping and changing case. Most tests walk a table of named rows and put
 * the name in a trace, so that a failure tells which row broke. The line rules set out for
 * RewriteLines, which are trimmed ends, CR LF between lines and no extra line after a final break,
 * return in the tables for reversing, which drops empty lines, and grouping, which keeps them. The
 * removals edit their string in place, while the other operations return a new one.
 */
#include "ops/TextOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two results differ where a line is empty after trimming. A lone LF is the exception: its
// single empty line has nothing to be joined to, so both results are empty.
struct RewriteCase {
    const char* name;
    std::u16string text;
    std::u16string skipped;  // result with empty lines skipped
    std::u16string kept;     // result with empty lines kept
};

// Brackets each line, so that the tests see exactly what RewriteLines handed over.
std::u16string Bracketed(std::u16string_view text, ops::EmptyLines rule)
{
    // A blank left untrimmed would show up inside the brackets. An empty line that is kept gets no
    // brackets and shows only as the CR LF that joins it to its neighbour.
    return ops::RewriteLines(
        text,
        [](std::u16string_view line, std::u16string& out) {
            EXPECT_FALSE(line.empty()) << "the line function never sees an empty line";
            out += u'[';
            out += line;
            out += u']';
        },
        rule);
}

TEST(RewriteLines, SplitsTrimsAndJoinsLines)
{
    // LF alone ends a line, so a CR inside one stays, while a CR at its end is trimmed like a
    // blank. With empty lines kept, two blanks, CR LF and a tab make two empty lines, joined by
    // one CR LF.
    const std::vector<RewriteCase> cases = {
        {"empty text has no lines", u"", u"", u""},
        {"one line", u"a", u"[a]", u"[a]"},
        {"CR LF lines", u"a\r\nb", u"[a]\r\n[b]", u"[a]\r\n[b]"},
        {"final line feed adds no line", u"a\r\nb\r\n", u"[a]\r\n[b]", u"[a]\r\n[b]"},
        {"bare LF lines", u"a\n\nb", u"[a]\r\n[b]", u"[a]\r\n\r\n[b]"},
        {"blank line between", u"  a \t\r\n \t\r\n b", u"[a]\r\n[b]", u"[a]\r\n\r\n[b]"},
        {"leading empty line", u"\r\na", u"[a]", u"\r\n[a]"},
        {"trailing blank line", u"a\r\n   \r\n", u"[a]", u"[a]\r\n"},
        {"a lone LF is one empty line", u"\n", u"", u""},
        {"only blanks", u"  \r\n\t", u"", u"\r\n"},
        {"six blanks trimmed, inner kept", u"\v\f a \t b\f\r", u"[a \t b]", u"[a \t b]"},
        {"lone CR inside a line stays", u"a\rb\r\n", u"[a\rb]", u"[a\rb]"},
        {"ideographic space is not a blank", u"\u3000a\u3000", u"[\u3000a\u3000]", u"[\u3000a\u3000]"},
        {"no-break space is not a blank", u"\u00A0a", u"[\u00A0a]", u"[\u00A0a]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bracketed(c.text, ops::EmptyLines::Skip), c.skipped);
        EXPECT_EQ(Bracketed(c.text, ops::EmptyLines::Keep), c.kept);
    }
}

TEST(LengthStatistics, ExactMessage)
{
    // 中, a, CR, LF: 4 UTF-16 units, 5 bytes in code page 936.
    const std::u16string expected =
        u"\n"
        u"\u5B57\u7B26\u6570\uFF08\u6362\u884C\u7B26\u4E3A \\r\\n 2\u5B57\u7B26\uFF09\uFF1A\n"
        u"\t\u3000\u5341\u8FDB\u5236\uFF1A4\t\n"
        u"\t\u5341\u516D\u8FDB\u5236\uFF1A0x4\t\n"
        u"\t\u3000\u516B\u8FDB\u5236\uFF1A04\t\n"
        u"\n"
        u"\u5B57\u8282\u957F\u5EA6\uFF08\u6362\u884C\u7B26\u4E3A \\r\\n 2\u5B57\u8282\uFF09\uFF1A\n"
        u"\t\u3000\u5341\u8FDB\u5236\uFF1A5\t\n"
        u"\t\u5341\u516D\u8FDB\u5236\uFF1A0x5\t\n"
        u"\t\u3000\u516B\u8FDB\u5236\uFF1A05\t\n";
    // The text gives 4 units but 5 bytes because 中 takes two bytes, so swapped groups would be
    // noticed. Digits below eight look alike in all three bases, which leaves the conversion
    // itself to larger counts.
    EXPECT_EQ(ops::LengthStatistics(u"中a\r\n"), expected);
}

TEST(LengthStatistics, CountsInEveryBase)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> parts;  // each must occur, in this order
    };
    // 300 is 0x12c (256 + 32 + 12) and octal 0454 (256 + 40 + 4). The colon before and the tab
    // after each number keep a part from matching a piece of a longer number. Octal zero is
    // written 00, the prefix and then the digit.
    const std::vector<Case> cases = {
        {"empty text gives zero counts",
         u"",
         {u"\uFF1A0\t", u"\uFF1A0x0\t", u"\uFF1A00\t", u"\uFF1A0\t", u"\uFF1A0x0\t", u"\uFF1A00\t"}},
        {"300 ASCII characters",
         std::u16string(300, u'x'),
         {u"\uFF1A300\t", u"\uFF1A0x12c\t", u"\uFF1A0454\t", u"\uFF1A300\t", u"\uFF1A0x12c\t", u"\uFF1A0454\t"}},
        {"a character outside the BMP counts two units", u"\U0001F600", {u"\uFF1A2\t", u"\uFF1A0x2\t", u"\uFF1A02\t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string message = ops::LengthStatistics(c.text);
        std::size_t from = 0;
        for (const auto& part : c.parts) {
            const std::size_t at = message.find(part, from);
            // This must stop the test: adding the part's size to npos would wrap round, and the
            // later searches would start from a meaningless place.
            ASSERT_NE(at, std::u16string::npos) << "missing part " << std::string(part.begin(), part.end());
            // Moving past the part just found enforces the order and makes the repeated strings
            // match separate places, first in the character group and then in the byte group.
            from = at + part.size();
        }
    }
}

// The byte count in each encoding of 中, a, CR LF and 😀 (6 units). Only another encoding than
// code page 936 names itself and counts what it cannot hold on a line of its own.
TEST(LengthStatistics, BytesInEachEncoding)
{
    // A character the encoding cannot hold counts as one byte, the question mark. Code page 936
    // thus gives 2 + 1 + 2 + 1 = 6, UTF-8 gives 3 + 1 + 2 + 4 = 10, and ISO-8859-1, which lacks
    // both 中 and the emoji, gives 1 + 1 + 2 + 1 = 5.
    const struct {
        const char* name;
        util::Encoding encoding;
        std::u16string bytesLine;  // the heading and the decimal count of the byte group
        // Counted in characters, not units: the emoji is a surrogate pair but adds one.
        std::size_t unmappable;
    } cases[] = {
        {"code page 936", util::Encoding::CodePage936, u"\n字节长度（换行符为 \\r\\n 2字节）：\n\t\u3000十进制：6\t",
         1},
        {"UTF-8", util::Encoding::Utf8, u"\n字节长度（UTF-8，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：10\t", 0},
        {"UTF-16LE", util::Encoding::Utf16LE, u"\n字节长度（UTF-16LE，换行符为 \\r\\n 4字节）：\n\t\u3000十进制：12\t",
         0},
        {"UTF-16BE", util::Encoding::Utf16BE, u"\n字节长度（UTF-16BE，换行符为 \\r\\n 4字节）：\n\t\u3000十进制：12\t",
         0},
        {"GB18030", util::Encoding::Gb18030, u"\n字节长度（GB18030，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：9\t", 0},
        {"Big5", util::Encoding::Big5, u"\n字节长度（Big5，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：6\t", 1},
        {"Shift_JIS", util::Encoding::ShiftJis,
         u"\n字节长度（Shift_JIS，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：6\t", 1},
        {"EUC-KR", util::Encoding::EucKr, u"\n字节长度（EUC-KR，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：6\t", 1},
        {"ISO-8859-1", util::Encoding::Latin1,
         u"\n字节长度（ISO-8859-1，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：5\t", 2},
        {"windows-1252", util::Encoding::Windows1252,
         u"\n字节长度（windows-1252，换行符为 \\r\\n 2字节）：\n\t\u3000十进制：5\t", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects 99, so a call that left the count unwritten would fail even where zero is
        // expected.
        std::size_t unmappable = 99;
        const std::u16string message = ops::LengthStatistics(u"中a\r\n😀", c.encoding, &unmappable);
        EXPECT_NE(message.find(c.bytesLine), std::u16string::npos);
        EXPECT_EQ(unmappable, c.unmappable);
        // The count is built as a single digit, so this holds for counts up to 9. The leading tab
        // and line feed belong to the last line of the byte group, and a blank line follows them.
        const std::u16string countLine = u"\t\n\n无法表示、已记为 \"?\" 的字符：" +
                                         std::u16string(1, static_cast<char16_t>(u'0' + c.unmappable)) + u"\n";
        // The code page 936 row has one such character and still expects no line about it; the
        // count reaches the caller through the pointer alone.
        const bool said = c.encoding != util::Encoding::CodePage936 && c.unmappable != 0;
        EXPECT_EQ(message.ends_with(countLine), said);
        EXPECT_EQ(message.ends_with(u"\t\n"), !said);
    }
    // The default is code page 936, with the message exactly as before.
    EXPECT_EQ(ops::LengthStatistics(u"中a\r\n😀", util::Encoding::CodePage936), ops::LengthStatistics(u"中a\r\n😀"));
}

TEST(ReverseLines, ReversesTrimmedNonEmptyLines)
{
    // Reversal goes unit by unit, so the emoji's low half comes out before its high half. That
    // expected string is written as two literals because the a after \xD83D would otherwise be
    // read as another hex digit.
    const struct {
        const char* name;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"blanks, empty line and final break go", u"  abc  \r\n\r\nxyz\r\n", u"cba\r\nzyx"},
        {"only blanks and breaks", u" \t\r\n\r\n  ", u""},
        {"empty", u"", u""},
        {"palindrome", u"abba", u"abba"},
        {"surrogate pair trades places", u"a\U0001F600b",
         u"b\xDE00\xD83D"
         u"a"},
        {"inner blanks move", u"a b\tc", u"c\tb a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::ReverseLines(c.text), c.expected);
    }
}

TEST(Removals, DeleteOnlyTheirCharacters)
{
    // Space and tab go; the ideographic space, no-break space, vertical tab, form feed and line
    // breaks stay.
    std::u16string blanks = u"a b\tc\u3000d\u00A0e\vf\fg\r\nh";
    ops::RemoveBlanks(blanks);
    EXPECT_EQ(blanks, u"abc\u3000d\u00A0e\vf\fg\r\nh");

    // CR and LF are removed singly as well as in pairs, and nothing takes their place, so the
    // lines run together.
    std::u16string breaks = u"a\r\nb\rc\nd \t";
    ops::RemoveLineBreaks(breaks);
    EXPECT_EQ(breaks, u"abcd \t");

    // Unlike RemoveBlanks, this keeps the tab.
    std::u16string spaces = u" 4 1\t42 \r\n";
    ops::DeleteSpaces(spaces);
    EXPECT_EQ(spaces, u"41\t42\r\n");

    std::u16string empty;
    ops::RemoveBlanks(empty);
    ops::RemoveLineBreaks(empty);
    ops::DeleteSpaces(empty);
    EXPECT_EQ(empty, u"");
}

// A text of millions of units is worked on in two halves at once: the result is the small
// text's result repeated, wherever the split falls in the piece.
TEST(Removals, BigTextsGiveWhatSmallOnesDo)
{
    const std::u16string piece = u"a b\tc\r\n";  // seven units: the split falls inside a piece
    // 4,194,304 / 7 is 599,186, and three more make 599,189 pieces or 4,194,323 units. Half of
    // that, 2,097,161, lies three units into a piece, just before its tab.
    const std::size_t pieces = (std::size_t{4} << 20) / piece.size() + 3;
    const auto repeated = [pieces](std::u16string_view part) {
        std::u16string text;
        for (std::size_t i = 0; i < pieces; ++i)
            text += part;
        return text;
    };
    const struct {
        const char* name;
        void (*remove)(std::u16string&);
        std::u16string_view pieceAfter;
    } cases[] = {
        {"RemoveBlanks", ops::RemoveBlanks, u"abc\r\n"},
        {"RemoveLineBreaks", ops::RemoveLineBreaks, u"a b\tc"},
        {"DeleteSpaces", ops::DeleteSpaces, u"ab\tc\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = repeated(piece);
        c.remove(text);
        // Comparing with == keeps two texts of millions of units out of the failure message.
        EXPECT_TRUE(text == repeated(c.pieceAfter));
    }
}

TEST(SplitIntoGroups, GroupsEachLine)
{
    // Each line is trimmed and then cut into groups of n UTF-16 units, with one space between
    // groups and none after the last. Inner blanks count as members: "ab cd" in pairs is "ab", "
    // c" and "d", which join to "ab  c d" with two spaces in the middle.
    const struct {
        const char* name;
        std::uint32_t n;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"pairs with a short last group", 2, u"0A1B2C3", u"0A 1B 2C 3"},
        {"eights of twenty digits", 8, u"01234567890123456789", u"01234567 89012345 6789"},
        {"inner space is a member", 2, u"ab cd", u"ab  c d"},
        {"exactly n", 2, u"ab", u"ab"},
        {"shorter than n, ends trimmed", 8, u"  abc\t", u"abc"},
        {"empty line kept", 2, u"ab\r\n\r\ncd", u"ab\r\n\r\ncd"},
        {"blank line kept empty", 2, u"abcd\r\n \t \r\nef", u"ab cd\r\n\r\nef"},
        {"leading empty line, final break dropped", 2, u"\r\nabcd\r\n", u"\r\nab cd"},
        {"surrogate pair may split", 2, u"a\U0001F600", u"a\xD83D \xDE00"},
        {"empty text", 2, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::SplitIntoGroups(c.text, c.n), c.expected);
    }
}

TEST(CaseMappings, MapOneCodeUnitAtATime)
{
    // Upper and lower case touch ASCII letters alone, so ß, Ä and é pass through both unchanged.
    const struct {
        const char* name;
        std::u16string text;
        std::u16string upper;
        std::u16string lower;
        // Swapping also lowers capitals beyond ASCII by adding 0x20, whatever their real partner:
        // U+0100 becomes U+0120. Small letters beyond ASCII stay, so a second swap does not
        // restore the text: Ä becomes ä and remains so.
        std::u16string swapped;
    } cases[] = {
        {"sharp s and umlaut", u"straße Ä b", u"STRAßE Ä B", u"straße Ä b", u"STRAßE ä B"},
        {"ASCII only for lower", u"ÄB", u"ÄB", u"Äb", u"äb"},
        {"Latin-1 capital swaps, small stays", u"aÀé Z", u"AÀé Z", u"aÀé z", u"Aàé z"},
        {"Latin-1 edges", u"\u00D7\u00D8\u00DE\u00DF\u00F7\u00FF\u00B5\u00C0\u00D6",
         u"\u00D7\u00D8\u00DE\u00DF\u00F7\u00FF\u00B5\u00C0\u00D6",
         u"\u00D7\u00D8\u00DE\u00DF\u00F7\u00FF\u00B5\u00C0\u00D6",
         u"\u00D7\u00F8\u00FE\u00DF\u00F7\u00FF\u00B5\u00E0\u00F6"},
        {"full-width capital", u"\uFF21\uFF42", u"\uFF21\uFF42", u"\uFF21\uFF42", u"\uFF41\uFF42"},
        {"Greek capitals", u"\u0391\u03A9\u03B1", u"\u0391\u03A9\u03B1", u"\u0391\u03A9\u03B1", u"\u03B1\u03C9\u03B1"},
        {"Cyrillic capitals", u"\u0410\u042F\u0430", u"\u0410\u042F\u0430", u"\u0410\u042F\u0430",
         u"\u0430\u044F\u0430"},
        {"any capital moves 0x20", u"\u0100", u"\u0100", u"\u0100", u"\u0120"},
        {"title case is not upper case", u"\u01C5", u"\u01C5", u"\u01C5", u"\u01C5"},
        {"surrogates are not letters", u"\U0001D400\U0001F600", u"\U0001D400\U0001F600", u"\U0001D400\U0001F600",
         u"\U0001D400\U0001F600"},
        {"Chinese and line breaks stay", u"中a\r\nB", u"中A\r\nB", u"中a\r\nb", u"中A\r\nb"},
        {"ASCII edges", u"@AZ[`az{", u"@AZ[`AZ{", u"@az[`az{", u"@az[`AZ{"},
        {"empty", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::UpperCase(c.text), c.upper);
        EXPECT_EQ(ops::LowerCase(c.text), c.lower);
        EXPECT_EQ(ops::SwapCase(c.text), c.swapped);
    }
}

}  // namespace
