#include "ops/HexOps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

template <std::size_t N>
void ExpectAll(const Case (&cases)[N], std::u16string (*operation)(std::u16string_view))
{
    for (const auto& c : cases) {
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
    for (char16_t c = 1; c < 0x80; ++c) {
        all += c;
        constexpr char16_t digits[] = u"0123456789ABCDEF";
        if (!expected.empty()) {
            expected += u' ';
        }
        expected += digits[c >> 4];
        expected += digits[c & 0xF];
    }
    EXPECT_EQ(ops::AsciiToHex(all), expected);
}

TEST(HexToChar, EachNonEmptyLineBackToText)
{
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

}  // namespace
