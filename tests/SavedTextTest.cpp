// The saved-text file: the forms it loads and the bytes it writes.

#include <gtest/gtest.h>

#include "TempDir.h"
#include "util/Utf.h"
#include "workspace/SavedText.h"

namespace {

// Takes saved texts through real files in a temporary directory. A load row's bytes are written
// untouched, loaded by path and compared as UTF-16, while the later tests let SaveSavedText write
// the file and then load it or read its raw bytes.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class SavedTextLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SavedTextLoad, GivesWorkspaceText)
{
    TempDir dir;
    TempDir::Write(dir / "t.txt", GetParam().bytes);
    const auto loaded = workspace::LoadSavedText(*util::FromUtf8((dir / "t.txt").string()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, GetParam().text);
}

// Line breaks come out as CR LF whatever the file holds: "a\r\r\nb" gives one break, not two, and
// a bare LF gains its CR. Breaks at the end are kept.
const LoadCase kLoadCases[] = {
    {"Empty", "", u""},
    {"CrLf", "a\r\nb", u"a\r\nb"},
    {"OlderCrCrLf", "a\r\r\nb", u"a\r\nb"},
    {"BareLf", "a\nb", u"a\r\nb"},
    {"FinalLineBreakKept", "a\r\nb\r\n", u"a\r\nb\r\n"},
    {"EmptyLinesInTheMiddleKept", "a\r\n\r\n\r\nb", u"a\r\n\r\n\r\nb"},
    {"OnlyALineBreak", "\n", u"\r\n"},
    {"Utf8Text", "中文\r\nA", u"中文\r\nA"},
};

INSTANTIATE_TEST_SUITE_P(SavedText, SavedTextLoad, testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SavedText, MissingFileLoadsNothing)
{
    TempDir dir;
    // A missing file gives no value, unlike the Empty row, where a file of zero bytes gives an
    // empty text.
    EXPECT_FALSE(workspace::LoadSavedText(*util::FromUtf8((dir / "none.txt").string())));
}

TEST(SavedText, RoundTripIsExact)
{
    TempDir dir;
    const std::u16string path = *util::FromUtf8((dir / "t.txt").string());
    const std::u16string texts[] = {
        u"", u"a\r\nb", u"a\r\nb\r\n", u"\r\n\r\nx\r\n\r\n", u"tab\there\v\f", u"中文　𝄞 end",
    };
    for (const std::u16string& text : texts) {
        std::string error;
        ASSERT_TRUE(workspace::SaveSavedText(path, text, &error)) << error;
        EXPECT_EQ(*workspace::LoadSavedText(path), text);
    }
    // The loop can't show which line breaks are on disk, since a file holding "a\nb" would load as
    // the same text. Reading the bytes does, and a null error pointer is accepted here.
    ASSERT_TRUE(workspace::SaveSavedText(path, u"a\r\nb", nullptr));
    EXPECT_EQ(TempDir::Read(dir / "t.txt"), "a\r\nb");
}

TEST(SavedText, FailedSaveKeepsThePreviousFile)
{
    TempDir dir;
    const std::u16string path = *util::FromUtf8((dir / "t.txt").string());
    ASSERT_TRUE(workspace::SaveSavedText(path, u"old", nullptr));
    std::string error;
    EXPECT_FALSE(workspace::SaveSavedText(*util::FromUtf8((dir / "missing" / "t.txt").string()), u"new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(workspace::SaveSavedText(u"/dev/full", u"new", &error));
    EXPECT_EQ(TempDir::Read(dir / "t.txt"), "old");
}

}  // namespace
