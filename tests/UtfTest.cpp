/*
 * Converts text to UTF-8 and back and compares the results with tables of expected bytes, offsets
 * and counts, with ICU's decoder as a second reference for replaced bytes. Strict decoding gives
 * either the text or no value and an offset, while the replacing decoder gives text along with a
 * Utf8Faults, the record that the test for mostly UTF-8 input also judges. File names take a
 * separate route, on which their bytes must survive the trip through text. The tests share no
 * state, so they may run in any order.
 */
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <string>

#include "util/IcuConverter.h"

namespace {

TEST(UtfTest, ToUtf8EncodesEachForm)
{
    struct Row {
        std::u16string text;
        std::string bytes;
        // Counts the units written as "?"; rows of well-formed text leave it at zero. A low
        // surrogate before a high one is no pair, so DE00 D83D counts two.
        std::size_t unmappable = 0;
    };
    // U+07FF and U+0800 lie on either side of the step from two bytes to three. Literals are split
    // after some escapes because \x takes every hex digit that follows, so the d of def would join
    // \x87. The last row gives its length, since the bare literal would stop at the NUL.
    const Row rows[] = {
        {u"", ""},
        {u"plain ASCII text, long enough for the wide path", "plain ASCII text, long enough for the wide path"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"abc中文def", "abc\xE4\xB8\xAD\xE6\x96\x87"
                        "def"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // A lone surrogate is no character: "?", as any encoding writes what it cannot hold.
        {u"a\xD800"
         u"b",
         "a?b", 1},
        {u"a\xDC00", "a?", 1},
        {u"abc\xD83D", "abc?", 1},
        {u"\xDE00\xD83D", "??", 2},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        std::size_t unmappable = 0;
        EXPECT_EQ(util::ToUtf8(row.text, util::Stage::Nested, &unmappable), row.bytes);
        EXPECT_EQ(unmappable, row.unmappable);
    }
}

TEST(UtfTest, FromUtf8RejectsIllFormedInputAtItsFirstByte)
{
    struct Row {
        const char* what;
        std::string bytes;
        // Where the ill-formed sequence begins, not where it is found to fail: abc E4 B8 runs out
        // at 5 but reports 3.
        std::size_t offset;
    };
    // C0 80 and F0 8F BF BF spell U+0000 and U+FFFF in too many bytes, and F4 90 80 80 would be
    // 0x110000, one past the last code point. In the last row the valid sequences take 3 + 2
    // bytes, so the stray 80 is at 5.
    const Row rows[] = {
        {"lone continuation byte", "\x80", 0},
        {"overlong two-byte form", "ab\xC0\x80", 2},
        {"overlong C1", "\xC1\xBF", 0},
        {"overlong three-byte form", "\xE0\x80\x80", 0},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
        {"surrogate D800", "x\xED\xA0\x80", 1},
        {"surrogate DFFF", "\xED\xBF\xBF", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"F5 lead byte", "\xF5\x80\x80\x80", 0},
        {"FF byte", "abc\xFF", 3},
        {"truncated at the end", "abc\xE4\xB8", 3},
        {"truncated before ASCII",
         "\xE4\xB8"
         "A",
         0},
        {"bad third byte", "\xE4\xB8\xC0", 0},
        {"bad fourth byte",
         "\xF0\x9F\x98"
         "A",
         0},
        {"error after a long ASCII run", std::string(21, 'a') + "\xC3", 21},
        {"error after valid multibyte text", "\xE4\xB8\xAD\xC3\xA9\x80", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // No row expects 999, so a refusal that leaves the offset unwritten fails the comparison.
        std::size_t offset = 999;
        EXPECT_FALSE(util::FromUtf8(row.bytes, &offset).has_value());
        EXPECT_EQ(offset, row.offset);
        EXPECT_FALSE(util::FromUtf8(row.bytes).has_value());
    }
}

TEST(UtfTest, EveryScalarValueRoundTrips)
{
    std::u16string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no scalar values; encoded alone, each would become "?" and could not come
        // back.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c < 0x10000) {
            all += static_cast<char16_t>(c);
        } else {
            // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give D83D and its
            // lower ten, 0x200, give DE00.
            all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    const std::string bytes = util::ToUtf8(all);
    // 128 one-byte, 1920 two-byte, 61440 three-byte (no surrogates) and 1048576 four-byte forms.
    EXPECT_EQ(bytes.size(), 128u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
    const auto back = util::FromUtf8(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == all);
}

// ASCII runs are converted a block at a time: every run length up to past two blocks, before
// each multi-byte form and each error, must convert as the character-by-character rules say.
TEST(UtfTest, AsciiRunsOfEveryLengthMeetOtherForms)
{
    struct Form {
        const char* what;
        std::u16string text;
        std::string bytes;
    };
    const Form forms[] = {
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u4E2D", "\xE4\xB8\xAD"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", u"\xD83D", "?"},
        {"NUL", std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    for (std::size_t run = 0; run <= 40; ++run) {
        const std::string ascii(run, 'k');
        const std::u16string wide(run, u'k');
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.what) + " after " + std::to_string(run) + " ASCII characters");
            // Repeating the run after the form makes the conversion resume ASCII at a shifted
            // position: with run 3 and the two-byte form, the second stretch starts at byte 5. The
            // z keeps something after the form even when run is 0.
            const std::u16string text = wide + form.text + wide + u"z";
            const std::string bytes = ascii + form.bytes + ascii + "z";
            EXPECT_EQ(util::ToUtf8(text), bytes);
            std::string appended = "kept";
            util::AppendUtf8(text, appended);
            EXPECT_EQ(appended, "kept" + bytes);
            // The lone surrogate was written as "?", which decodes to a question mark and not to
            // the surrogate.
            if (form.text != u"\xD83D") {
                EXPECT_EQ(util::FromUtf8(bytes), text);
            }
        }
        SCOPED_TRACE(std::to_string(run) + " ASCII characters before an error");
        std::size_t offset = 999;
        EXPECT_FALSE(util::FromUtf8(ascii + "\xE4\xB8" + ascii, &offset).has_value());
        EXPECT_EQ(offset, run);
    }
}

TEST(UtfTest, FromUtf8AcceptsEmptyAndNul)
{
    // Empty input succeeds with an empty string; an optional without a value would not compare
    // equal to it.
    EXPECT_EQ(util::FromUtf8(""), std::u16string());
    EXPECT_EQ(util::FromUtf8(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Stray bytes in UTF-8: each ill-formed sequence becomes one U+FFFD, as ICU replaces them (the
// reference here, which shares no code with ours), and the first one's line and column are those
// of its U+FFFD in the decoded text.
TEST(UtfTest, StrayBytesBecomeOneReplacementEachAtTheirPlace)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string text;
        std::size_t count;
        // Line and column count from 1, the column in UTF-16 units, and offset counts bytes from
        // 0. In the second row 第二, a space and ab are five units, giving column 6, after 9 + 1 + 6
        // + 1 + 2 = 19 bytes.
        std::size_t line;
        std::size_t column;
        std::size_t offset;
    };
    const Row rows[] = {
        {"at the start",
         "\xFF"
         "中文",
         u"\uFFFD中文", 1, 1, 1, 0},
        {"in the middle of the second line",
         "第一行\n第二 ab\xFF"
         "cd",
         u"第一行\n第二 ab\uFFFDcd", 1, 2, 6, 19},
        {"at the end", "中文\xFF", u"中文\uFFFD", 1, 1, 3, 6},
        {"a sequence cut at the end", "中文\xE4\xB8", u"中文\uFFFD", 1, 1, 3, 6},
        {"a sequence cut by ASCII: one replacement, then the ASCII",
         "\xE4\xB8"
         "A",
         u"\uFFFDA", 1, 1, 1, 0},
        {"a four-byte sequence cut by ASCII",
         "\xF0\x9F\x98"
         "A",
         u"\uFFFDA", 1, 1, 1, 0},
        {"after a four-byte character: two units of column", "\xF0\x9F\x98\x80\x80", u"\U0001F600\uFFFD", 1, 1, 3, 4},
        {"an overlong form: each byte", "a\xC0\x80", u"a\uFFFD\uFFFD", 2, 1, 2, 1},
        {"E0 80: the 80 cannot follow E0", "\xE0\x80", u"\uFFFD\uFFFD", 2, 1, 1, 0},
        {"a surrogate's bytes", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3, 1, 1, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4, 1, 1, 0},
        {"two stray bytes side by side", "x\xFE\xFFy", u"x\uFFFD\uFFFDy", 2, 1, 2, 1},
        {"after CR LF lines", "a\r\nb\r\n\x80", u"a\r\nb\r\n\uFFFD", 1, 3, 1, 6},
        {"a GBK character among UTF-8", "中\xD6\xD0文", u"中\uFFFD\uFFFD文", 2, 1, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        util::Utf8Faults faults;
        const std::u16string text = util::FromUtf8Replacing(row.bytes, &faults);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(text, util::IcuDecode("UTF-8", row.bytes, util::InvalidBytes::Replace));
        // Decoding and counting alone find the same.
        for (const util::Utf8Faults& found : {faults, util::CountUtf8Faults(row.bytes)}) {
            EXPECT_EQ(found.count, row.count);
            EXPECT_EQ(found.firstLine, row.line);
            EXPECT_EQ(found.firstColumn, row.column);
            EXPECT_EQ(found.firstOffset, row.offset);
            EXPECT_EQ(found.multiByte, faults.multiByte);
        }
    }
    util::Utf8Faults exact;
    EXPECT_EQ(util::FromUtf8Replacing("中文 é", &exact), u"中文 é");
    EXPECT_EQ(exact.count, 0u);
    EXPECT_EQ(exact.multiByte, 3u);
}

// The rule for "UTF-8 with a few stray bytes", at its edges: kMultiBytePerFault (4) well-formed
// multi-byte sequences for each ill-formed one.
TEST(UtfTest, MostlyUtf8NeedsFourMultiByteSequencesForEachFault)
{
    struct Row {
        const char* what;
        std::string bytes;
        bool mostly;
    };
    // Eight sequences meet 4 × 2 faults and seven do not. In the GBK row C4 B5 and D6 A3 happen to
    // be well formed, but two sequences against twelve faults are far below the 48 needed. Without
    // a fault the answer is false, however much multi-byte text there is.
    const Row rows[] = {
        {"valid UTF-8 has no stray bytes to speak of", "中文字节", false},
        {"four characters and one stray byte", "中文字节\xFF", true},
        {"three characters and one stray byte", "中文字\xFF", false},
        {"eight characters and two stray bytes", "中文字节中文字节\xFF\xFF", true},
        {"seven characters and two stray bytes", "中文字节中文字\xFF\xFF", false},
        {"ASCII and a stray byte: no sign of UTF-8", std::string(1000, 'a') + "\xFF", false},
        {"a GBK text read as UTF-8", "\xD6\xD0\xCE\xC4\xB5\xC4\xCE\xC4\xD7\xD6\xA3\xAC\xB1\xE0\xC2\xEB", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(util::IsMostlyUtf8(util::CountUtf8Faults(row.bytes)), row.mostly);
    }
}

// File names are bytes: a name that is not UTF-8 goes through text and back unchanged, never
// becoming another file's name, and is shown with its stray bytes as \xHH.
TEST(UtfTest, FileNamesKeepTheirBytes)
{
    struct Row {
        std::string bytes;
        std::string shown;
    };
    // An incomplete sequence is shown byte by byte, so E4 B8 gives two escapes. The line break is
    // valid UTF-8 and is still escaped when shown, while its byte passes through the text form
    // unchanged.
    const Row rows[] = {
        {"caf\xE9.bin", "caf\\xE9.bin"},
        {"café.bin", "café.bin"},
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"中\xE4\xB8"
         "文",
         "中\\xE4\\xB8文"},
        {"line\nbreak", "line\\x0Abreak"},
        {"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80 smile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        const std::u16string text = util::FileNameText(row.bytes);
        EXPECT_EQ(util::FileNameBytes(text), row.bytes);
        EXPECT_EQ(util::EscapedFileName(row.bytes), row.shown);
        EXPECT_EQ(util::ShownFileName(text), util::FromUtf8OrBytes(row.shown));
    }
    // E9 is also the code of é (U+00E9), so turning a stray byte into the unit of equal value
    // would make these two names one.
    EXPECT_NE(util::FileNameText("caf\xE9.bin"), util::FileNameText("café.bin"));
}

}  // namespace
