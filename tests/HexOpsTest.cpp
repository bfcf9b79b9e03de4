/*
 * Checks the conversions between text, hex, binary digits and float bytes with tables of input and
 * exact output. Most operations work line by line, and the tables fix what happens to odd lengths,
 * stray characters and blank lines, which differ between operations. ExpectAll runs a table
 * through one operation in its default form; the later tests pass an encoding explicitly and check
 * both directions and invalid byte sequences.
 */
#include "ops/HexOps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

// The pointer type allows a single parameter, so an operation that is also called with an encoding
// needs a real one-argument overload; a default argument would not match. N is deduced from the
// table.
template <std::size_t N> void ExpectAll(const Case (&cases)[N], std::u16string (*operation)(std::u16string_view))
{
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, which would otherwise show only the two
        // strings.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(operation(c.text), c.expected);
    }
}

TEST(AsciiToHex, BytesOfTheWholeText)
{
    const Case cases[] = {
        {"ASCII, line break and Chinese", u"AB\r\n中", u"41 42 0D 0A D6 D0"},
        {"single space", u" ", u"20"},
        {"tab and low bytes", u"a\tb\x01", u"61 09 62 01"},
        {"outside the code page", u"\u0E01", u"3F"},
        {"empty", u"", u""},
    };
    ExpectAll(cases, ops::AsciiToHex);
    // Every byte value from 0x01 to 0x7F, to check the whole table of hex pairs.
    std::u16string all;
    std::u16string expected;
    // Starts at 1, so the zero byte is left out of the sweep.
    for (char16_t c = 1; c < 0x80; ++c) {
        all += c;
        constexpr char16_t digits[] = u"0123456789ABCDEF";
        if (!expected.empty()) {
            expected += u' ';
        }
        // The high four bits pick the first digit and the low four the second: 0x4A gives "4A".
        expected += digits[c >> 4];
        expected += digits[c & 0xF];
    }
    EXPECT_EQ(ops::AsciiToHex(all), expected);
}

TEST(HexToChar, EachNonEmptyLineBackToText)
{
    // An odd number of characters makes a line's result empty but keeps the line, while a blank
    // line disappears. A tab inside counts towards the length, so "41", tab, "42" is five
    // characters and gives nothing. A character that is no hex digit counts as -1: "4G" is 4 * 16
    // - 1 = 63, which is 0x3F, a question mark.
    const Case cases[] = {
        {"lines with an empty one between", u"4142\r\n\r\nD6D0", u"AB\r\n中"},
        {"odd line gives an empty line", u"414\r\n42", u"\r\nB"},
        {"zero byte ends the line's text", u"410042", u"A"},
        {"decoded CR LF breaks the line", u"410D0A42", u"A\r\nB"},
        {"lower-case digits", u"6a6B", u"jk"},
        {"invalid high digit counts -1", u"4G", u"?"},
        {"invalid code page bytes empty the line", u"81\r\n41", u"\r\nA"},
        {"ends trimmed", u"\t41\f\r\n", u"A"},
        {"tab inside makes the length odd", u"41\t42", u""},
        {"blank lines only", u"\t\r\n\r\n", u""},
        {"empty", u"", u""},
    };
    ExpectAll(cases, ops::HexToChar);
}

TEST(BinToHex, DigitsToBytes)
{
    // Bits are read with the highest first, and a byte ends after eight digits or at a separator.
    // Ten ones therefore give FF from the first eight and 03 from the other two. A group without a
    // 0 or 1 yields no byte, but a line without digits still yields an empty line.
    const Case cases[] = {
        {"two bytes", u"01000001 01000010", u"41 42"},
        {"ten ones", u"1111111111", u"FF 03"},
        {"short groups", u"1 10 11", u"01 02 03"},
        {"other characters do not end a byte", u"1x1", u"03"},
        {"CR inside does not end a byte", u"1\r1", u"03"},
        {"four separators", u"1\t1\v1\f1 1", u"01 01 01 01 01"},
        {"zero", u"0", u"00"},
        {"separator with no bits", u"2 1", u"01"},
        {"line without digits gives an empty line", u"abc\r\n1", u"\r\n01"},
        {"empty lines skipped", u"101\r\n\r\n  11  ", u"05\r\n03"},
        {"blank lines only", u"  \r\n\r\n", u""},
    };
    ExpectAll(cases, ops::BinToHex);
}

TEST(HexLineXor, XorOfEachLine)
{
    // Each line is reduced to one byte: 12 xor 34 is 26. With two invalid digits, -1 * 16 - 1 =
    // -17, whose low byte is EF.
    const Case cases[] = {
        {"two lines", u"010203\r\nA55A", u"00\r\nFF"},
        {"high value", u"80", u"80"},
        {"pair to FF", u"0FF0", u"FF"},
        {"odd line gives 00, empty line skipped", u"ABC\r\n\r\n1234", u"00\r\n26"},
        {"non-hex digits count -1", u"GG", u"EF"},
        {"ends trimmed", u"\t0102\t", u"03"},
        {"empty", u"", u""},
    };
    ExpectAll(cases, ops::HexLineXor);
}

TEST(HexLinesToColumns, BytesAtOnePositionOnOneLine)
{
    // Output line n holds byte n of every input row, each followed by a space, and a row that is
    // too short puts three spaces there to keep the columns aligned. An odd row has no bytes but
    // keeps its column, whereas a blank line has none.
    const Case cases[] = {
        {"short row shows three spaces", u"0102\r\nAABBCC", u"01 AA \r\n02 BB \r\n   CC "},
        {"one row", u"A1B2C3", u"A1 \r\nB2 \r\nC3 "},
        {"odd rows only", u"ABC\r\n123", u""},
        {"odd row stays a row, empty line is none", u"01\r\n\r\nABC\r\n02", u"01    02 "},
        {"final break and blank lines", u"\r\n 0A \r\n0B\r\n", u"0A 0B "},
        {"empty", u"", u""},
    };
    ExpectAll(cases, ops::HexLinesToColumns);
}

TEST(FloatBytes, LittleEndianBytesOfTheLeadingNumber)
{
    // Reading stops at the first character that cannot continue the number, and no number at all
    // gives zero. 16777217 lies midway between two floats and goes to the even one, 16777216.
    // 1.0000000596046447755 lies just above such a midpoint; a double would round it onto the
    // midpoint and then down to 1, so the text has to be rounded straight to float. Values out of
    // range give the largest float, not infinity.
    const Case cases[] = {
        {"one", u"1", u"0000803F"},
        {"negative", u"-2.5", u"000020C0"},
        {"tenth", u"0.1", u"CDCCCC3D"},
        {"letters after", u"3.5abc", u"00006040"},
        {"line after", u"100\r\nmore", u"0000C842"},
        {"blanks before, comma ends", u" \r\n 1,5", u"0000803F"},
        {"empty", u"", u"00000000"},
        {"letters first", u"abc", u"00000000"},
        {"plus sign", u"+1", u"0000803F"},
        {"negative zero", u"-0", u"00000080"},
        {"point first", u".5", u"0000003F"},
        {"point last", u"5.", u"0000A040"},
        {"point alone", u".", u"00000000"},
        {"sign alone", u"-", u"00000000"},
        {"exponent", u"1e2", u"0000C842"},
        {"negative exponent", u"1E-1", u"CDCCCC3D"},
        {"exponent without digits", u"1e", u"0000803F"},
        {"exponent sign without digits", u"1e+x", u"0000803F"},
        {"hexadecimal is not read", u"0x10", u"00000000"},
        {"inf is not read", u"inf", u"00000000"},
        {"ties round to even", u"16777217", u"0000804B"},
        {"rounded once, not through double", u"1.0000000596046447755", u"0100803F"},
        {"many digits", u"0.1000000000000000055511151231257827", u"CDCCCC3D"},
        {"smallest subnormal", u"1.4e-45", u"01000000"},
        {"too large gives the largest float", u"1e39", u"FFFF7F7F"},
        {"too large negative", u"-340282356779733661637539395458142568448", u"FFFF7FFF"},
        {"huge exponent", u"1e99999999999999999999", u"FFFF7F7F"},
        {"too small gives zero", u"1e-50", u"00000000"},
        {"too small negative keeps the sign", u"-1e-50", u"00000080"},
        {"zero with a huge exponent", u"0e999999", u"00000000"},
    };
    ExpectAll(cases, ops::FloatBytes);
}

// ASCII(Hex) and HexToChar in each encoding, with the byte values of its standard: a character
// outside the Basic Multilingual Plane where the encoding holds it, and one it cannot hold (a "?",
// counted). HexToChar reads the digits back; a "?" stays a "?".
struct EncodingCase {
    const char* name;
    util::Encoding encoding;
    std::u16string text;
    std::u16string hex;
    // Counted in characters, not UTF-16 units: an emoji that the encoding lacks is a surrogate
    // pair but gives one "?" and counts once.
    std::size_t unmappable;
    std::u16string decoded;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodingCase. Without it, a failure would show the struct as raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexInEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(HexInEncodingTest, AsciiToHexAndBack)
{
    const EncodingCase& c = GetParam();
    // A value that no row expects, so a row with zero fails if the count is never written.
    std::size_t unmappable = 99;
    EXPECT_EQ(ops::AsciiToHex(c.text, c.encoding, &unmappable), c.hex);
    EXPECT_EQ(unmappable, c.unmappable);
    std::u16string digits = c.hex;
    // HexToChar counts characters inside a line as digit positions, so the spaces between the
    // pairs have to go first.
    std::erase(digits, u' ');
    EXPECT_EQ(ops::HexToChar(digits, c.encoding), c.decoded);
}

using util::Encoding;
// The names become part of the test names. The replacement is encoded like any other character, so
// in UTF-16LE it takes two bytes, 3F 00.
const EncodingCase kEncodingCases[] = {
    {"CodePage936", Encoding::CodePage936, u"中é\r\n😀", u"D6 D0 A8 A6 0D 0A 3F", 1, u"中é\r\n?"},
    {"Utf8", Encoding::Utf8, u"é中😀", u"C3 A9 E4 B8 AD F0 9F 98 80", 0, u"é中😀"},
    {"Utf8LoneSurrogate", Encoding::Utf8, u"a\xDC00", u"61 3F", 1, u"a?"},
    {"Utf16LE", Encoding::Utf16LE, u"A中😀\xD800", u"41 00 2D 4E 3D D8 00 DE 3F 00", 1, u"A中😀?"},
    {"Utf16BE", Encoding::Utf16BE, u"A中😀", u"00 41 4E 2D D8 3D DE 00", 0, u"A中😀"},
    {"Gb18030", Encoding::Gb18030, u"中€한😀", u"D6 D0 A2 E3 83 36 84 33 94 39 FC 36", 0, u"中€한😀"},
    {"Big5", Encoding::Big5, u"中€é", u"A4 A4 A3 E1 3F", 1, u"中€?"},
    {"ShiftJis", Encoding::ShiftJis, u"あ中ｱ😀", u"82 A0 92 86 B1 3F", 1, u"あ中ｱ?"},
    {"EucKr", Encoding::EucKr, u"한中€", u"C7 D1 F1 E9 3F", 1, u"한中?"},
    {"Latin1", Encoding::Latin1, u"é\u00FF€", u"E9 FF 3F", 1, u"é\u00FF?"},
    {"Windows1252", Encoding::Windows1252, u"é€\u2019中", u"E9 80 92 3F", 1, u"é€\u2019?"},
    {"EmptyText", Encoding::Utf16BE, u"", u"", 0, u""},
};
// GoogleTest accepts only ASCII letters, digits and underscores in these names, and they have to
// be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Encodings, HexInEncodingTest, testing::ValuesIn(kEncodingCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Decoded bytes that are not valid in the encoding empty their line only, as in code page 936.
TEST(HexToChar, InvalidSequencesInEachEncodingEmptyTheirLine)
{
    // A good second line shows that decoding goes on after a bad one. In UTF-16 the end of the
    // text is a whole zero unit: 0041 begins with a zero byte but is still read as "A".
    const struct {
        const char* name;
        util::Encoding encoding;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"UTF-8 cut off", Encoding::Utf8, u"E4B8\r\n41", u"\r\nA"},
        {"UTF-8 encoded surrogate", Encoding::Utf8, u"EDA080\r\n41", u"\r\nA"},
        {"UTF-16LE odd byte", Encoding::Utf16LE, u"410042\r\n4100", u"\r\nA"},
        {"UTF-16LE lone surrogate", Encoding::Utf16LE, u"00D8\r\n4100", u"\r\nA"},
        {"UTF-16BE zero unit ends the line", Encoding::Utf16BE, u"0041000000420043", u"A"},
        {"UTF-8 zero byte ends the line", Encoding::Utf8, u"C3A900C3A9", u"é"},
        {"GB18030 cut-off four bytes", Encoding::Gb18030, u"833684\r\n41", u"\r\nA"},
        {"Big5 invalid trail byte", Encoding::Big5, u"A420\r\n41", u"\r\nA"},
        {"Shift_JIS lone lead byte", Encoding::ShiftJis, u"4182\r\n41", u"\r\nA"},
        {"EUC-KR invalid trail byte", Encoding::EucKr, u"C741\r\n41", u"\r\nA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ops::HexToChar(c.text, c.encoding), c.expected);
    }
}

}  // namespace
