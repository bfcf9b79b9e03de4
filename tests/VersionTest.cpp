/*
 * Looks for a version marker in files: a prefix, four dot-separated numbers and a closing NUL. The
 * running executable must yield its own build's version, while files written into a temporary
 * directory place well-formed and broken markers at chosen offsets. Whatever has no usable marker
 * must yield an empty string.
 */
#include "util/Version.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Each byte becomes one unit, which is right for ASCII alone.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The marker's prefix, assembled at run time so that this test program does not hold a second
// marker of its own in its read-only data.
std::string MarkerPrefix()
{
    std::string prefix = "#orvitools-file-version:";
    // The '#' holds the place of the byte 0x01, and the letters are raised below, so the stored
    // literal differs from the real prefix.
    prefix[0] = '\x01';
    for (char& c : prefix) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return prefix;
}

TEST(VersionTest, TheRunningProgramRecordsItsVersion)
{
    const std::u16string path = util::GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'/');
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(path)));
    EXPECT_EQ(util::GetFileVersionString(path), Wide(ORVITOOLS_VERSION_STRING));
}

class FileVersionTest : public testing::Test {
protected:
    std::u16string Write(const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is handed on; each call replaces the previous content.
        std::ofstream(m_path, std::ios::binary) << bytes;
        return m_path.u16string();
    }

    // Declared before m_path, whose initializer uses it.
    TempDir m_dir;
    const std::filesystem::path m_path = m_dir / "file";
};

TEST_F(FileVersionTest, ReadsTheMarkerWhereverItLies)
{
    const std::string marker = MarkerPrefix() + "1.22.333.4444" + std::string(1, '\0');
    const std::size_t chunk = 1 << 20;
    struct Row {
        const char* what;
        std::size_t at;
    };
    // Subtracting 3 leaves 1.2 before the boundary and 2.333.4444 after it. The last row gets no
    // padding, so the marker's NUL is the file's final byte.
    const Row rows[] = {
        {"at the start", 0},
        {"prefix cut by the chunk's end", chunk - 5},
        {"numbers cut by the chunk's end", chunk - MarkerPrefix().size() - 3},
        {"just after the first chunk", chunk},
        {"at the end of the file", 3 * chunk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string bytes(row.at, 'x');
        bytes += marker;
        bytes += std::string(row.at == 3 * chunk ? 0 : 100, 'y');
        EXPECT_EQ(util::GetFileVersionString(Write(bytes)), u"1.22.333.4444");
    }
}

TEST_F(FileVersionTest, NeedsFourNumbersAfterTheMarker)
{
    const std::string nul(1, '\0');
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string version;
    };
    const Row rows[] = {
        {"no marker", "just some bytes" + nul, u""},
        {"empty file", "", u""},
        {"three numbers", MarkerPrefix() + "1.2.3" + nul, u""},
        {"five numbers", MarkerPrefix() + "1.2.3.4.5" + nul, u""},
        {"number above 65535", MarkerPrefix() + "1.2.3.65536" + nul, u""},
        {"letters", MarkerPrefix() + "1.2.3.x" + nul, u""},
        {"cut by the end of the file", MarkerPrefix() + "1.2.3.4", u""},
        {"largest numbers", MarkerPrefix() + "65535.0.0.65535" + nul, u"65535.0.0.65535"},
        {"a broken marker before a good one", MarkerPrefix() + "1.2" + nul + MarkerPrefix() + "5.6.7.8" + nul,
         u"5.6.7.8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(util::GetFileVersionString(Write(row.bytes)), row.version);
    }
}

TEST(VersionTest, UnreadablePathsGiveNoVersion)
{
    EXPECT_EQ(util::GetFileVersionString(u"/nonexistent/orvitools"), u"");
    EXPECT_EQ(util::GetFileVersionString(u"/"), u"");
    // This device never runs out of bytes, so a scan for the end of the file would hang.
    EXPECT_EQ(util::GetFileVersionString(u"/dev/zero"), u"");
}

}  // namespace
