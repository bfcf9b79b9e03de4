// The command line's text conversions: standard input into workspace text, workspace text back
// out, and arguments. Long texts cross the conversion's pieces (32768 units) at awkward places.

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "cli/ShellText.h"
#include "util/Utf.h"

namespace {

// What WriteText writes, read back from a file in memory.
std::string Written(std::u16string_view text, bool raw)
{
    const int fd = ::memfd_create("shell-text", MFD_CLOEXEC);
    // EXPECT rather than ASSERT throughout, because GoogleTest's ASSERT macros return without a
    // value and this function returns a string.
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(cli::WriteText(fd, text, raw));
    // The descriptor's offset stands just after the last byte written, so it gives the size; pread
    // then reads from offset 0 without moving it.
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_CUR)), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return bytes;
}

struct DecodeRow {
    const char* what;
    std::string bytes;
    bool raw;
    std::u16string text;
};

TEST(ShellText, DecodesInputAsPastingWould)
{
    // One short of a piece: the next byte is the last of the first piece, and the one after it
    // opens the second. With "\r\n" appended, CR is at index 32767 and LF at 32768, so the decoder
    // must remember the CR or it would add another.
    const std::string longAscii(32767, 'a');
    const DecodeRow rows[] = {
        {"LF becomes CR LF", "a\nb\n", false, u"a\r\nb\r\n"},
        {"CR LF stays, a lone CR stays", "a\r\nb\rc", false, u"a\r\nb\rc"},
        {"raw keeps LF", "a\nb", true, u"a\nb"},
        {"Chinese and a pair", "中\n😀", false, u"中\r\n😀"},
        {"CR at a piece's end, LF at the next one's start", longAscii + "\r\n", false,
         std::u16string(32767, u'a') + u"\r\n"},
        {"LF at a piece's start", longAscii + "b\nc", false, std::u16string(32767, u'a') + u"b\r\nc"},
        {"a character cut by the piece's end", longAscii + "中x", false, std::u16string(32767, u'a') + u"中x"},
    };
    for (const DecodeRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::size_t badOffset = 0;
        const std::optional<std::u16string> text = cli::DecodeInput(row.bytes, row.raw, badOffset);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, row.text);
    }
}

TEST(ShellText, InvalidInputNamesTheFirstBadByte)
{
    // The offset counts from the start of the whole input and names the first byte of a bad
    // sequence: the cut "\xE4\xB8" after "a" gives 1, not the end at 3. In the last row, 40000
    // lies 7232 bytes into the second piece.
    const struct {
        const char* what;
        std::string bytes;
        std::size_t offset;
    } rows[] = {
        {"a stray continuation byte", "ab\x80", 2},
        {"a cut sequence at the end", "a\xE4\xB8", 1},
        {"beyond the first piece", std::string(40000, 'a') + "\xFF", 40000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::size_t badOffset = 0;
        EXPECT_FALSE(cli::DecodeInput(row.bytes, false, badOffset).has_value());
        EXPECT_EQ(badOffset, row.offset);
    }
}

TEST(ShellText, WritesTextBackAsTheShellHasIt)
{
    // The same trick in UTF-16 units: the emoji's high surrogate falls at 32767 and its low one at
    // 32768, yet both must come out as one four-byte sequence. A CR at 32767 can be dropped only
    // once the next unit is known to be LF.
    const std::u16string longText(32767, u'a');
    const struct {
        const char* what;
        std::u16string text;
        bool raw;
        std::string bytes;
    } rows[] = {
        {"CR LF becomes LF, a lone CR stays", u"a\r\nb\rc\r", false, "a\nb\rc\r"},
        {"raw keeps CR LF", u"a\r\nb", true, "a\r\nb"},
        {"a pair across a piece's end", longText + u"😀", false, std::string(32767, 'a') + "\xF0\x9F\x98\x80"},
        {"CR LF across a piece's end", longText + u"\r\nz", false, std::string(32767, 'a') + "\nz"},
        {"a lone surrogate has no UTF-8 form", u"x\xD800", false, "x?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Written(row.text, row.raw), row.bytes);
    }
    EXPECT_EQ(cli::ToShellLineBreaks(u"a\r\nb\r"), u"a\nb\r");
}

TEST(ShellText, ArgumentsAreUtf8OrLatin1)
{
    EXPECT_EQ(cli::FromArgument("中x"), u"中x");
    // 0xE9 would open a three-byte UTF-8 sequence, but "t" can't continue it, so the argument is
    // taken as Latin-1, each byte becoming the code point of the same value.
    EXPECT_EQ(cli::FromArgument("\xE9t\xE9"), u"\u00E9t\u00E9");
    EXPECT_EQ(cli::FromArgument(""), u"");
}

}  // namespace
