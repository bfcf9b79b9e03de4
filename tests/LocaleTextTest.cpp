/*
 * Checks the conversions between UTF-16 text and bytes: by the user's codeset, by a named ICU
 * encoding, and for whole text files whose encoding is found from a leading mark. The file tests
 * run both ways, decoding bytes and encoding the text again, to show when a round trip is exact
 * and when another form has to be chosen. The last test covers the step from a POSIX locale name
 * to the ICU name used for ordering lines.
 */
#include "util/IcuConverter.h"
#include "util/LocaleText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(LocaleTextTest, UserCodesetIsFoundWithoutChangingTheLocale)
{
    // Called with a null pointer, setlocale only reports the current locale. The result is copied
    // into a string because a later call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_FALSE(util::UserCodeset().empty());
    EXPECT_NE(util::UserCodeset(), "ANSI_X3.4-1968");  // the plain C locale reads and writes UTF-8
    EXPECT_EQ(util::DecodeFromUser(util::EncodeForUser(u"plain ASCII")), u"plain ASCII");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(LocaleTextTest, IcuConversionReplacesWhatItCannotConvert)
{
    // Latin-1 holds é as the byte E9 but neither 中 nor the emoji. The emoji is two UTF-16 units,
    // yet it is replaced by a single question mark.
    EXPECT_EQ(util::IcuEncode("ISO-8859-1", u"a\u00E9中\U0001F600"), "a\xE9??");
    EXPECT_EQ(util::IcuEncode("US-ASCII", u"x\xD800y"), "x?y");
    EXPECT_EQ(util::IcuDecode("ISO-8859-1", "a\xE9", util::InvalidBytes::Fail), u"a\u00E9");
    // The byte FF and the cut-off sequence E4 B8 each give one U+FFFD. The literal is split after
    // FF because b is a hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(util::IcuDecode("UTF-8",
                              "a\xFF"
                              "b\xE4\xB8",
                              util::InvalidBytes::Replace),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(util::IcuDecode("US-ASCII", "a\x80", util::InvalidBytes::Replace), u"a\uFFFD");
    EXPECT_EQ(util::IcuDecode("US-ASCII", "a\x80", util::InvalidBytes::Fail), std::nullopt);
}

TEST(LocaleTextTest, UnknownEncodingGivesNothing)
{
    EXPECT_EQ(util::IcuEncode("no-such-encoding", u"a"), std::nullopt);
    EXPECT_EQ(util::IcuDecode("", "a", util::InvalidBytes::Replace), std::nullopt);
}

// Bytes with NULs among them.
std::string Bytes(const char* bytes, std::size_t size)
{
    // The size is passed because a string built from the pointer alone would stop at the first
    // NUL, which in UTF-16 follows the very first ASCII letter.
    return std::string(bytes, size);
}

// The workspace tests run in the plain C locale, whose text files are read and written as UTF-8.
TEST(LocaleTextTest, TextFilesDecodeByTheirMarkOrStrictly)
{
    // Unmarked files are decoded by the user's codeset, so the rows' texts and messages hold only
    // when that is UTF-8.
    ASSERT_EQ(util::UserCodeset(), "UTF-8");
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string text;
        util::FileEncoding encoding;
        bool faithful;
        std::string problem;
    };
    using util::FileEncoding;
    // A lone surrogate can be kept in UTF-16 and still counts as faithful; a replaced byte or half
    // a unit does not. In the last row the mark takes 3 bytes and ab takes 2, so the bad byte is
    // the file's 6th, while its column is 3 because the mark is not part of the text.
    const Row rows[] = {
        {"UTF-8 without a mark", "a\xE4\xB8\xAD", u"a中", FileEncoding::UserCodeset, true, ""},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "a\xE4\xB8\xAD",
         u"a中", FileEncoding::Utf8Bom, true, ""},
        {"UTF-16LE with a mark and a lone surrogate",
         Bytes("\xFF\xFE"
               "a\0\x2D\x4E\x00\xD8",
               8),
         u"a中\xD800", FileEncoding::Utf16LeBom, true, ""},
        {"UTF-16BE with a mark", Bytes("\xFE\xFF\0a\x4E\x2D", 6), u"a中", FileEncoding::Utf16BeBom, true, ""},
        {"UTF-16 cut in half a unit",
         Bytes("\xFF\xFE"
               "a\0b",
               5),
         u"a\uFFFD", FileEncoding::Utf16LeBom, false, "末尾多出半个 UTF-16 单元"},
        {"GBK read as UTF-8", "\xD6\xD0\xCE\xC4", u"\uFFFD\uFFFD\uFFFD\uFFFD", FileEncoding::UserCodeset, false,
         "有 4 处字节不是有效的 UTF-8，第一处在第 1 行第 1 列，即文件的第 1 个字节"},
        {"one bad byte after a mark",
         "\xEF\xBB\xBF"
         "ab\xFF",
         u"ab\uFFFD", FileEncoding::Utf8Bom, false,
         "有 1 处字节不是有效的 UTF-8，第一处在第 1 行第 3 列，即文件的第 6 个字节"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const util::DecodedFile decoded = util::DecodeTextFile(row.bytes);
        EXPECT_EQ(decoded.text, row.text);
        EXPECT_EQ(decoded.encoding, row.encoding);
        EXPECT_EQ(decoded.faithful, row.faithful);
        EXPECT_EQ(decoded.problem, row.problem);
        // Once a byte has been replaced by U+FFFD its value is lost, so only faithful rows can be
        // written back.
        if (row.faithful) {
            // Written back in the form it was read in, byte for byte.
            EXPECT_EQ(util::EncodeTextFile(decoded.text, decoded.encoding), row.bytes);
        }
    }
}

// What the user's encoding cannot hold exactly is written in a marked Unicode form instead, and
// so reads back unchanged.
TEST(LocaleTextTest, TextFilesNeverLoseCharacters)
{
    struct Row {
        const char* what;
        std::u16string text;
        util::FileEncoding written;
    };
    using util::FileEncoding;
    // A lone surrogate has no valid UTF-8 form, so that text goes to UTF-16. A leading U+FEFF
    // would be encoded as EF BB BF and taken for a mark on reading; with a real mark written
    // before it, decoding removes only the first and the character stays.
    const Row rows[] = {
        {"plain text keeps the usual form", u"a中😀", FileEncoding::UserCodeset},
        {"a lone surrogate",
         u"a\xDC00"
         u"b",
         FileEncoding::Utf16LeBom},
        {"a first character that reads as a mark", u"\uFEFFab", FileEncoding::Utf8Bom},
        {"empty", u"", FileEncoding::UserCodeset},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileEncoding used{};
        // The requested encoding is only a preference: the third argument receives the form really
        // written, which a caller needs in order to know what the file now holds.
        const std::string bytes = util::EncodeTextFile(row.text, FileEncoding::UserCodeset, &used);
        EXPECT_EQ(used, row.written);
        const util::DecodedFile back = util::DecodeTextFile(bytes);
        EXPECT_TRUE(back.faithful);
        EXPECT_EQ(back.text, row.text);
    }
}

}  // namespace

// The locale that orders lines for the user: ICU's name of the POSIX one, root for C and POSIX.
TEST(LocaleTextTest, CollationLocaleOfPosixNames)
{
    // The name is cut at the codeset's dot or the modifier's at sign, whichever comes first, so
    // sv_SE.ISO-8859-1@x gives sv_SE. C.UTF-8 has to be cut before it can be recognised as C.
    const struct {
        const char* posix;
        const char* icu;
    } cases[] = {
        {"", ""},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"zh_CN.UTF-8", "zh_CN"},
        {"de_DE@euro", "de_DE"},
        {"sv_SE.ISO-8859-1@x", "sv_SE"},
        {"ja", "ja"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posix);
        EXPECT_EQ(util::IcuLocaleOf(c.posix), c.icu);
    }
    // The tests run with LC_ALL=C.
    EXPECT_EQ(util::UserCollationLocale(), "");
}
