/*
 * Checks util::Encode, Decode, AppendDecoded and FindEncoding against bytes written out by hand
 * and against ICU's converters. The hand-written rows hold their bytes as hex, which Bytes() turns
 * into real bytes before the encode and decode tests compare them. A third suite takes its
 * parameters from util::Encodings() and compares long runs of characters and short byte sequences
 * with IcuEncode and IcuDecode. A decoding that fails shows as an empty string in both the rows
 * and the ICU comparison. The tests share no mutable state, so they can run in any order.
 */
#include "util/Encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "util/IcuConverter.h"

namespace {

using util::Encoding;

// "C3 A9" -> the two bytes C3, A9.
std::string Bytes(std::string_view hex)
{
    std::string out;
    // Each step covers two digits and one separator, so "C3 A9" (5 characters) is read at 0 and 3
    // and ends at 6. The separators are required: "C3A9" would give only C3, because the next step
    // starts at the last digit and finds no pair.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

struct EncodeCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only characters GoogleTest accepts there.
    const char* name;
    Encoding encoding;
    // A string rather than a pointer, so that a row can hold a NUL in the middle by giving its
    // length.
    std::u16string text;
    std::string_view bytes;  // hex, as Bytes() reads it
    // Counts characters, not UTF-16 units: 한😀 followed by a lone D800 is four units but counts as
    // 3, one for each 3F in the output.
    std::size_t unmappable;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
// of the struct's bytes.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, BytesOfTheEncodingsStandard)
{
    std::size_t unmappable = 0;
    // Encode also writes the count through the pointer, so this has to run before unmappable is
    // compared.
    EXPECT_EQ(util::Encode(GetParam().text, GetParam().encoding, &unmappable), Bytes(GetParam().bytes));
    EXPECT_EQ(unmappable, GetParam().unmappable);
}

// é U+00E9, 中 U+4E2D, € U+20AC, 한 U+D55C, あ U+3042, 😀 U+1F600.
const EncodeCase kEncodeCases[] = {
    {"CodePage936", Encoding::CodePage936, u"A中€é\r\n", "41 D6 D0 80 A8 A6 0D 0A", 0},
    {"CodePage936Unmappable", Encoding::CodePage936, u"한😀\xD800", "3F 3F 3F", 3},
    {"Utf8", Encoding::Utf8, u"Aé中€", "41 C3 A9 E4 B8 AD E2 82 AC", 0},
    {"Utf8OutsideBmp", Encoding::Utf8, u"😀", "F0 9F 98 80", 0},
    {"Utf8LoneSurrogates", Encoding::Utf8, u"a\xDC00\xD83D", "61 3F 3F", 2},
    {"Utf16LE", Encoding::Utf16LE, u"Aé中\r\n", "41 00 E9 00 2D 4E 0D 00 0A 00", 0},
    {"Utf16LEOutsideBmp", Encoding::Utf16LE, u"😀", "3D D8 00 DE", 0},
    {"Utf16LELoneSurrogate", Encoding::Utf16LE, u"\xD800x", "3F 00 78 00", 1},
    {"Utf16BE", Encoding::Utf16BE, u"Aé中", "00 41 00 E9 4E 2D", 0},
    {"Utf16BEOutsideBmp", Encoding::Utf16BE, u"😀", "D8 3D DE 00", 0},
    {"Gb18030", Encoding::Gb18030, u"中é€", "D6 D0 A8 A6 A2 E3", 0},
    {"Gb18030FourBytes", Encoding::Gb18030, u"한\u0080", "83 36 84 33 81 30 81 30", 0},
    {"Gb18030OutsideBmp", Encoding::Gb18030, u"😀", "94 39 FC 36", 0},
    {"Gb18030LoneSurrogate", Encoding::Gb18030, u"\xDFFF", "3F", 1},
    {"Big5", Encoding::Big5, u"A中€", "41 A4 A4 A3 E1", 0},
    {"Big5Unmappable", Encoding::Big5, u"é😀", "3F 3F", 2},
    {"ShiftJis", Encoding::ShiftJis, u"Aあ中ｱ", "41 82 A0 92 86 B1", 0},
    {"ShiftJisUnmappable", Encoding::ShiftJis, u"é한", "3F 3F", 2},
    {"EucKr", Encoding::EucKr, u"A한中あ", "41 C7 D1 F1 E9 AA A2", 0},
    {"EucKrUnmappable", Encoding::EucKr, u"€😀", "3F 3F", 2},
    {"Latin1", Encoding::Latin1, u"Aé\u00FF\u0080", "41 E9 FF 80", 0},
    {"Latin1Unmappable", Encoding::Latin1, u"€中", "3F 3F", 2},
    {"Windows1252", Encoding::Windows1252, u"é€\u2019\u0178", "E9 80 92 9F", 0},
    {"Windows1252Unmappable", Encoding::Windows1252, u"中😀", "3F 3F", 2},
    // Every encoding ends at the first NUL unit, as code page 936 does.
    {"EndsAtFirstNulUtf16", Encoding::Utf16LE, std::u16string(u"A\0B", 3), "41 00", 0},
    {"EndsAtFirstNulBig5", Encoding::Big5, std::u16string(u"中\0中", 3), "A4 A4", 0},
    {"Empty", Encoding::Utf8, u"", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Encoding, EncodeTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct DecodeCase {
    const char* name;
    Encoding encoding;
    std::string_view bytes;  // hex
    std::u16string text;     // empty for bytes that do not decode
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, StrictAsCodePage936)
{
    // Decode alone cannot tell a failure from an empty result; the flag from AppendDecoded below
    // can.
    EXPECT_EQ(util::Decode(Bytes(GetParam().bytes), GetParam().encoding), GetParam().text);
    // Appending leaves what was there, also when the bytes do not decode.
    std::u16string out = u"x";
    // Success is expected when there is text or when there were no bytes at all: "41 E4 B8" with
    // no text must fail, while the row Empty must succeed. A row whose non-empty bytes decode to
    // nothing, such as a leading NUL, therefore cannot be written in this table.
    EXPECT_EQ(util::AppendDecoded(Bytes(GetParam().bytes), GetParam().encoding, out),
              !GetParam().text.empty() || GetParam().bytes.empty());
    // For a failing row the text is empty, so out must still be just "x": the valid 41 before a
    // cut-off sequence may not be left behind.
    EXPECT_EQ(out, u"x" + GetParam().text);
}

// The NUL rows depend on what follows the NUL. In "41 00 FF" the FF is never valid UTF-8, so the
// row passes only if decoding stops before it. In UTF-16 only a whole zero unit ends the text: "00
// 4E" is U+4E00.
const DecodeCase kDecodeCases[] = {
    {"CodePage936", Encoding::CodePage936, "41 D6 D0 80", u"A中€"},
    {"CodePage936LoneLead", Encoding::CodePage936, "41 81", u""},
    {"Utf8", Encoding::Utf8, "C3 A9 F0 9F 98 80", u"é😀"},
    {"Utf8CutOff", Encoding::Utf8, "41 E4 B8", u""},
    {"Utf8Surrogate", Encoding::Utf8, "ED A0 80", u""},
    {"Utf8Overlong", Encoding::Utf8, "C0 AF", u""},
    {"Utf8EndsAtNul", Encoding::Utf8, "41 00 FF", u"A"},
    {"Utf16LE", Encoding::Utf16LE, "41 00 2D 4E 3D D8 00 DE", u"A中😀"},
    {"Utf16LEOddByte", Encoding::Utf16LE, "41 00 42", u""},
    {"Utf16LELoneSurrogate", Encoding::Utf16LE, "00 D8 41 00", u""},
    {"Utf16LEEndsAtNulUnit", Encoding::Utf16LE, "41 00 00 00 42", u"A"},
    {"Utf16LENulByteInsideUnit", Encoding::Utf16LE, "00 4E", u"一"},
    {"Utf16BE", Encoding::Utf16BE, "00 41 4E 2D D8 3D DE 00", u"A中😀"},
    {"Utf16BEHighSurrogateAtEnd", Encoding::Utf16BE, "00 41 D8 3D", u""},
    {"Gb18030", Encoding::Gb18030, "D6 D0 A2 E3 83 36 84 33", u"中€한"},
    {"Gb18030OutsideBmp", Encoding::Gb18030, "41 94 39 FC 36", u"A😀"},
    {"Gb18030CutOffFourBytes", Encoding::Gb18030, "83 36 84", u""},
    {"Big5", Encoding::Big5, "A4 A4 A3 E1 41", u"中€A"},
    {"Big5InvalidTrail", Encoding::Big5, "A4 20", u""},
    {"ShiftJis", Encoding::ShiftJis, "82 A0 92 86 B1", u"あ中ｱ"},
    {"ShiftJisLoneLead", Encoding::ShiftJis, "82", u""},
    {"EucKr", Encoding::EucKr, "C7 D1 F1 E9", u"한中"},
    {"EucKrInvalidTrail", Encoding::EucKr, "C7 41", u""},
    {"Latin1", Encoding::Latin1, "41 E9 80 FF", u"Aé\u0080\u00FF"},
    {"Windows1252", Encoding::Windows1252, "80 92 E9", u"€\u2019é"},
    {"Windows1252ControlsInTheGaps", Encoding::Windows1252, "41 81 9D", u"A\u0081\u009D"},
    {"Empty", Encoding::Big5, "", u""},
};
INSTANTIATE_TEST_SUITE_P(Encoding, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The tables built from ICU give what ICU gives: every character of the Basic Multilingual Plane
// (and a few beyond it, with lone surrogates between) encodes, and every one- and two-byte
// sequence decodes, exactly as ICU's converter of the same name converts them.
class TablesTest : public testing::TestWithParam<util::EncodingInfo> {};

TEST_P(TablesTest, AgreeWithIcu)
{
    const util::EncodingInfo& info = GetParam();
    std::u16string all;
    // Starts at 1 because encoding ends at the first NUL unit. The counter is wider than char16_t,
    // which would wrap to 0 after FFFF and never end the loop. In this ascending run only DBFF and
    // DC00 meet as a pair.
    for (char32_t c = 1; c < 0x10000; ++c)
        all += static_cast<char16_t>(c);  // surrogates included: each alone, or as a pair
    // The closing DBFF tests a high surrogate with nothing after it.
    all += u"😀\U00020000\xDBFF";
    std::size_t ours = 0;
    std::size_t icus = 0;
    const std::string encoded = util::Encode(all, info.encoding, &ours);
    EXPECT_EQ(encoded, util::IcuEncode(info.name, all, &icus).value());
    EXPECT_EQ(ours, icus);

    // UTF-16 needs two bytes for any unit; its decoding is checked by the cases above.
    if (info.encoding == Encoding::Utf16LE || info.encoding == Encoding::Utf16BE)
        return;
    for (unsigned lead = 1; lead < 256; ++lead) {
        // Below 0x80 the step of 256 gives a single pass, for the byte alone; from 0x80 on every
        // trail byte is tried.
        for (unsigned trail = 0; trail < 256; trail += (lead < 0x80 ? 256 : 1)) {
            std::string bytes(1, static_cast<char>(lead));
            if (lead >= 0x80)
                bytes += static_cast<char>(trail);
            // A zero trail would end the text anyway, so it is dropped and that pass tests the
            // lead byte alone at the end of the input.
            if (bytes.back() == '\0')
                bytes.pop_back();
            // ICU's failure is turned into an empty string to match what Decode returns for bytes
            // it rejects.
            const std::u16string expected = util::IcuDecode(info.name, bytes, util::InvalidBytes::Fail).value_or(u"");
            // Stops at the first mismatch, since one wrong table could otherwise report thousands;
            // a trail of 0 in the message means the lead byte stood alone.
            ASSERT_EQ(util::Decode(bytes, info.encoding), expected) << std::hex << lead << ' ' << trail;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encoding, TablesTest, testing::ValuesIn(util::Encodings().begin(), util::Encodings().end()),
                         [](const auto& row) {
                             std::string name;
                             // Keeps letters and digits only, since GoogleTest refuses hyphens in
                             // test names: "euc-kr" would become "euckr". Names that differ only
                             // in punctuation would collide.
                             for (const char c : std::string_view(row.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(FindEncoding, IcuNamesAndAliasesInAnyCase)
{
    const struct {
        const char* name;
        // Empty for names that must not be found, even ones ICU itself knows, such as ISO-2022-JP.
        std::optional<Encoding> expected;
    } cases[] = {
        {"windows-936", Encoding::CodePage936},
        {"GBK", Encoding::CodePage936},
        {"cp936", Encoding::CodePage936},
        {"utf8", Encoding::Utf8},
        {"UTF-8", Encoding::Utf8},
        {"utf-16le", Encoding::Utf16LE},
        {"UTF16BE", Encoding::Utf16BE},
        {"gb18030", Encoding::Gb18030},
        {"BIG5", Encoding::Big5},
        {"sjis", Encoding::ShiftJis},
        {"euc-kr", Encoding::EucKr},
        {"latin1", Encoding::Latin1},
        {"cp1252", Encoding::Windows1252},
        {"UTF-16", std::nullopt},  // with a byte-order mark: not one of ours
        {"ISO-2022-JP", std::nullopt},
        {"nope", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // All rows share one check, so the trace tells which name failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(util::FindEncoding(c.name), c.expected);
    }
    // Every encoding is found by the name it is stored under.
    for (const util::EncodingInfo& info : util::Encodings())
        EXPECT_EQ(util::FindEncoding(info.name), info.encoding) << info.name;
}

}  // namespace
