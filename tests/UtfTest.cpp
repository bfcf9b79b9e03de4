#include "util/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UtfTest, ToUtf8EncodesEachForm)
{
    struct Row {
        std::u16string text;
        std::string bytes;
        std::size_t unmappable = 0;
    };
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
        std::size_t offset;
    };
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
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c < 0x10000) {
            all += static_cast<char16_t>(c);
        } else {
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
            const std::u16string text = wide + form.text + wide + u"z";
            const std::string bytes = ascii + form.bytes + ascii + "z";
            EXPECT_EQ(util::ToUtf8(text), bytes);
            std::string appended = "kept";
            util::AppendUtf8(text, appended);
            EXPECT_EQ(appended, "kept" + bytes);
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
    EXPECT_EQ(util::FromUtf8(""), std::u16string());
    EXPECT_EQ(util::FromUtf8(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

}  // namespace
