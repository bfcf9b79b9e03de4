/*
 * Checks the conversions between UTF-16 and code page 936 in both directions, which treat bad
 * input differently: encoding puts a ? for what it can't express and goes on, while decoding gives
 * up the whole text. Both stop at the first NUL. The single tests then look at what the tables
 * don't show: large text, the process locale and use from two threads.
 */
#include "util/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>

namespace {

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WideToMultiByteTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(WideToMultiByteTest, Encodes)
{
    EXPECT_EQ(util::WideToMultiByte(GetParam().text), GetParam().bytes);
}

// A surrogate pair counts as one character and gives one ?, so U+1F600 and x become ?x. The text
// with a NUL is built with an explicit length, as a literal would end there.
const EncodeCase kEncodeCases[] = {
    {"ChineseAndAscii", u"中文A", "\xD6\xD0\xCE\xC4\x41"},
    {"Empty", u"", ""},
    // Characters that code page 936 lacks become "?" and the conversion goes on.
    {"HangulOutside936", u"A\uAC00B", "A?B"},
    {"ThaiOutside936", u"\u0E01", "?"},
    {"SupplementaryCharacter", u"\U0001F600x", "?x"},
    {"LoneSurrogate",
     u"a\xD800"
     u"b",
     "a?b"},
    // Default-ignorable characters are no exception: they become "?" rather than vanish.
    {"ZeroWidthSpace", u"a\u200Bb", "a?b"},
    {"SoftHyphenAndByteOrderMark", u"\u00AD\uFEFF", "??"},
    {"EndsAtFirstNul", std::u16string(u"A\0中", 3), "A"},
};
INSTANTIATE_TEST_SUITE_P(CodePage, WideToMultiByteTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiByteToWideTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(MultiByteToWideTest, Decodes)
{
    EXPECT_EQ(util::MultiByteToWide(GetParam().bytes), GetParam().text);
}

// In D6 D0 81 the first two bytes are a good 中, yet the result is empty. The same 81 behind a NUL
// does no harm, because the text ends before it.
const DecodeCase kDecodeCases[] = {
    {"ChineseAndAscii", "\xD6\xD0\xCE\xC4\x41", u"中文A"},
    {"Empty", "", u""},
    // Decoding is strict: one invalid sequence empties the whole result.
    {"EndsInLoneLeadByte", "\xD6\xD0\x81", u""},
    {"LoneLeadByteOnly", "\x81", u""},
    {"LeadByteWithInvalidTrail",
     "\x81\x20"
     "A",
     u""},
    {"EndsAtFirstNul", std::string("\xD6\xD0\0\xCE\xC4", 5), u"中"},
    {"InvalidAfterNulIsIgnored", std::string("A\0\x81", 3), u"A"},
};
INSTANTIATE_TEST_SUITE_P(CodePage, MultiByteToWideTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CodePageTest, LargeTextRoundTrips)
{
    std::u16string text;
    for (int i = 0; i < 200000; ++i) {
        text += u"中文abc，";
    }
    const std::string bytes = util::WideToMultiByte(text);
    // One round is two Chinese characters and a full-width comma at two bytes each, plus abc: 6 +
    // 3 = 9 bytes.
    EXPECT_EQ(bytes.size(), 200000u * 9);
    EXPECT_EQ(util::MultiByteToWide(bytes), text);
}

TEST(CodePageTest, LeavesTheProcessLocaleAlone)
{
    // A null locale only asks for the current one. The name is copied because later setlocale
    // calls may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    util::WideToMultiByte(u"中文A");
    util::MultiByteToWide("\xD6\xD0\x81");
    util::MultiByteToWide("\xD6\xD0");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(CodePageTest, ThreadsConvertIndependently)
{
    // Each thread keeps its own converter; a shared one would mix up state between calls.
    auto work = [](std::u16string text, bool* ok) {
        for (int i = 0; i < 2000 && *ok; ++i) {
            *ok = util::MultiByteToWide(util::WideToMultiByte(text)) == text &&
                  util::MultiByteToWide("\xD6\xD0\x81").empty();
        }
    };
    bool firstOk = true, secondOk = true;
    std::thread first(work, u"中文A", &firstOk);
    std::thread second(work, u"编码B", &secondOk);
    // Each thread writes its own flag, and the joins come before the reads, so no lock is needed.
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

}  // namespace
