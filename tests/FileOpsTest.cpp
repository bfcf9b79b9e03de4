/*
 * Checks the writing of a binary file as a C array header, and the MD5 report text, against real
 * files in a temporary folder. Tests put input on disk, call the operation with a UTF-16 path and
 * compare what it wrote byte for byte with expected text. Listings of the folder then show what is
 * left, which is how a stray temporary file or a damaged older header is noticed. Except where the
 * default time is under test, calls pass a fixed one, because the time becomes part of the include
 * guard and would change the expected text.
 */
#include "ops/FileOps.h"

#include <gtest/gtest.h>

#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "WithoutHanging.h"
#include "util/Progress.h"
#include "util/Utf.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so each starts with a TempDir of its own
// and file names may repeat between tests.
class FileOpsTest : public ::testing::Test {
protected:
    // The UTF-16 path of name inside the test folder.
    std::u16string Path(const std::u16string& name) const
    {
        // The converted folder path is dereferenced without a check, so the temporary folder's own
        // path has to be convertible from UTF-8.
        return *util::FromUtf8(m_dir.Path().string()) + u"/" + name;
    }

    // On POSIX a narrow string is taken as the path's native bytes, so the UTF-8 form reaches the
    // file system unchanged, Chinese names included.
    static fs::path Native(const std::u16string& path) { return fs::path(util::ToUtf8(path)); }

    static void WriteBytes(const std::u16string& path, const std::string& bytes)
    {
        // Opening truncates, so writing to an existing path replaces its content. Binary mode
        // keeps CR, LF and 0x1A as they are.
        std::ofstream out(Native(path), std::ios::binary);
        out << bytes;
    }

    static std::string ReadBytes(const std::u16string& path)
    {
        // A file that cannot be opened reads as an empty string, so a comparison with non-empty
        // text also shows that the file exists.
        std::ifstream in(Native(path), std::ios::binary);
        // Stream buffer iterators take raw bytes; formatted reading would skip white space.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Lists one level only, with folders, FIFOs and hidden names included, so a leftover temporary
    // file would appear whatever it is called.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        // The order of directory_iterator is unspecified; sorting by bytes lets the tests compare
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
};

// The same number is spelled out in the guard names of HeaderStart and TwelveBytesByteForByte, so
// all of them have to change together.
constexpr std::int64_t kNow = 1700000000;

// The header up to and including the opening brace's line. The size is decimal text and ends up in
// a comment between the brackets, so a C compiler takes the array length from the initialisers.
std::string HeaderStart(const std::string& size)
{
    return "#pragma once\r\n"
           "#ifndef __Varnolite_data_buffer__H_1700000000\r\n"
           "#define __Varnolite_data_buffer__H_1700000000\r\n"
           "\r\n"
           "unsigned char __Varnolite_data_buffer__[/*" +
           size + "*/] = {\r\n";
}

// Starts at the closing brace, so the line break that ends the data has to come from the expected
// text before it.
const std::string kHeaderEnd = "};\r\n\r\n#endif\r\n";

// Builds strings that may hold zero bytes, which would end a plain string literal early.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) {
        // Values above 0x7F, such as 0xFF, may become negative chars, but the byte written to disk
        // is the same.
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// Twelve bytes show the wrap: ten go on the first line, and the comma after the tenth value starts
// the next line instead of ending the first.
TEST_F(FileOpsTest, TwelveBytesByteForByte)
{
    const std::u16string path = Path(u"twelve.bin");
    WriteBytes(path, Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const ops::HeaderResult result = ops::WriteCHeader(path, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    // The suffix is appended to the whole name and does not replace .bin.
    EXPECT_EQ(result.headerPath, path + u".h");
    EXPECT_EQ(ReadBytes(result.headerPath), "#pragma once\r\n"
                                            "#ifndef __Varnolite_data_buffer__H_1700000000\r\n"
                                            "#define __Varnolite_data_buffer__H_1700000000\r\n"
                                            "\r\n"
                                            "unsigned char __Varnolite_data_buffer__[/*12*/] = {\r\n"
                                            "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09\r\n"
                                            ", 0x0A, 0x0B\r\n"
                                            "};\r\n"
                                            "\r\n"
                                            "#endif\r\n");
}

// The break after each tenth byte and the break that ends the data are separate. Ten bytes
// therefore give a blank line before the brace, while eleven give one line break after the tenth
// value and one after ", 0x42". An empty input has only the closing break, which shows as a blank
// line.
TEST_F(FileOpsTest, DataLinesForEachSize)
{
    const struct {
        const char* name;
        std::string bytes;
        // Compared with the entire file, so every row begins with HeaderStart.
        std::string expected;  // from line 5 on
    } cases[] = {
        {"empty file", "", HeaderStart("0") + "\r\n" + kHeaderEnd},
        {"one byte FF", Bytes({0xFF}), HeaderStart("1") + "  0xFF\r\n" + kHeaderEnd},
        {"exactly ten bytes", std::string(10, '\x7F'),
         HeaderStart("10") + "  0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F\r\n\r\n" + kHeaderEnd},
        {"eleven bytes", std::string(10, 'A') + "B",
         HeaderStart("11") + "  0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41\r\n, 0x42\r\n" + kHeaderEnd},
        {"line-end and end-of-file bytes", Bytes({0x0D, 0x0A, 0x1A, 0x00}),
         HeaderStart("4") + "  0x0D, 0x0A, 0x1A, 0x00\r\n" + kHeaderEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one name, so each pass after the first also replaces the header written
        // by the pass before.
        const std::u16string path = Path(u"input.bin");
        WriteBytes(path, c.bytes);
        const ops::HeaderResult result = ops::WriteCHeader(path, kNow);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadBytes(result.headerPath), c.expected);
    }
}

// A file of several chunks, against a byte-at-a-time writing of the layout.
TEST_F(FileOpsTest, LargeFileIsStreamedExactly)
{
    // 3 MiB + 7 is 3145735: an odd count, so no even chunk size divides it, and not a multiple of
    // ten, so the last data line holds only five values.
    std::string bytes(std::size_t{3} * 1024 * 1024 + 7, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(42);
    for (char& b : bytes) {
        b = static_cast<char>(random());
    }
    const std::u16string path = Path(u"large.bin");
    WriteBytes(path, bytes);
    const ops::HeaderResult result = ops::WriteCHeader(path, kNow);
    ASSERT_TRUE(result.ok) << result.error;

    std::string expected = HeaderStart(std::to_string(bytes.size()));
    constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned type a byte such as 0xF0 could be negative, and the shift would
        // index before the start of digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only the very first value gets the two-space indent. Later lines begin with the comma,
        // because the line break below is added before the next separator.
        expected += i == 0 ? "  0x" : ", 0x";
        expected += digits[b >> 4];
        expected += digits[b & 0xF];
        if ((i + 1) % 10 == 0) {
            expected += "\r\n";
        }
    }
    // Added whatever the count, which is what leaves a blank line when the size is a multiple of
    // ten.
    expected += "\r\n" + kHeaderEnd;
    const std::string written = ReadBytes(result.headerPath);
    ASSERT_EQ(written.size(), expected.size());
    // A plain truth check, because EXPECT_EQ would print both strings, each nearly twenty million
    // characters long.
    EXPECT_TRUE(written == expected);
}

// The input's own name already ends in .h, so the header has to become .h.h and leave the input
// alone.
TEST_F(FileOpsTest, ChineseNameAndReplacingAnOlderHeader)
{
    const std::u16string path = Path(u"数据 文件.h");
    WriteBytes(path, "A");
    WriteBytes(path + u".h", "an older header, longer than the new one would be if it were not replaced");
    const ops::HeaderResult result = ops::WriteCHeader(path, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.headerPath, path + u".h");
    EXPECT_EQ(ReadBytes(path + u".h"), HeaderStart("1") + "  0x41\r\n" + kHeaderEnd);
    // The text function is given the input path and adds .h itself; passing headerPath would name
    // a file that does not exist.
    EXPECT_EQ(ops::CHeaderSuccessText(path), u"生成C语言数组头文件 - 成功\r\n\r\n文件名\uFF1A" + path + u".h");
    // Just the input and its header: whatever was used to replace the older one is gone.
    EXPECT_EQ(Names(), (std::vector<std::string>{"数据 文件.h", "数据 文件.h.h"}));
}

TEST_F(FileOpsTest, GuardTakesTheCurrentTimeByDefault)
{
    const std::u16string path = Path(u"now.bin");
    WriteBytes(path, "");
    // The clock is read on both sides of the call, so the guard can be checked as a range even if
    // a second passes in between.
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    const ops::HeaderResult result = ops::WriteCHeader(path);
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_TRUE(result.ok) << result.error;
    const std::string header = ReadBytes(result.headerPath);
    const std::string marker = "#ifndef __Varnolite_data_buffer__H_";
    const std::size_t at = header.find(marker);
    // Has to stop the test: with npos the offset computed below would wrap round and point at
    // unrelated text.
    ASSERT_NE(at, std::string::npos);
    // stoll stops at the first character that is not a digit, here the CR that ends the guard
    // line.
    const std::int64_t guard = std::stoll(header.substr(at + marker.size()));
    EXPECT_GE(guard, before);
    EXPECT_LE(guard, after);
}

TEST_F(FileOpsTest, MissingInputFailsAndKeepsTheOlderHeader)
{
    const std::u16string path = Path(u"missing.bin");
    WriteBytes(path + u".h", "older header");
    // The input has to be found missing before the header's name is touched, or the older header
    // would be lost for nothing.
    const ops::HeaderResult result = ops::WriteCHeader(path, kNow);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, std::strerror(ENOENT));
    EXPECT_EQ(ReadBytes(path + u".h"), "older header");
    EXPECT_EQ(Names(), std::vector<std::string>{"missing.bin.h"});
}

// Cancelled after its first megabytes have gone to the temporary file, the header leaves nothing:
// no file at the target, no temporary beside it, and an older header of that name as it was.
TEST_F(FileOpsTest, CancelledHeaderLeavesNothing)
{
    std::string bytes(std::size_t{3} << 20, '\0');
    std::mt19937 random(7);
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random()); });
    const std::u16string fresh = Path(u"fresh.bin");
    const std::u16string older = Path(u"older.bin");
    WriteBytes(fresh, bytes);
    WriteBytes(older, bytes);
    WriteBytes(older + u".h", "older header");

    // Cancelled before the work begins, so the outcome does not depend on timing. The progress
    // checked below shows that the writer still got through part of the input before it stopped.
    util::WorkProgress work;
    work.Cancel();
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before the calls it is meant to cover.
    const util::ScopedProgress bound(work);
    // Cancelling arrives as an exception, not as a result with ok false.
    EXPECT_THROW(ops::WriteCHeader(fresh, kNow), util::Cancelled);
    EXPECT_THROW(ops::WriteCHeader(older, kNow), util::Cancelled);
    EXPECT_GT(work.Fraction(), 0.0);  // it was under way
    EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.bin", "older.bin", "older.bin.h"}));
    EXPECT_EQ(ReadBytes(older + u".h"), "older header");
}

TEST_F(FileOpsTest, InputThatIsNotARegularFileFails)
{
    const std::u16string folder = Path(u"folder");
    fs::create_directory(Native(folder));
    const ops::HeaderResult directory = ops::WriteCHeader(folder, kNow);
    EXPECT_FALSE(directory.ok);
    EXPECT_EQ(directory.error, std::strerror(EISDIR));

    // A FIFO without a writer would block an ordinary open; it must fail at once.
    const std::u16string fifo = Path(u"fifo");
    ASSERT_EQ(::mkfifo(util::ToUtf8(fifo).c_str(), 0600), 0);
    const ops::HeaderResult pipe = ops::WriteCHeader(fifo, kNow);
    EXPECT_FALSE(pipe.ok);
    // Only the presence of a message is required here; the wording for a FIFO as input is left
    // open.
    EXPECT_FALSE(pipe.error.empty());

    // Neither fifo.h nor folder.h may have been created.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder"}));
}

TEST_F(FileOpsTest, UncreatableTargetFails)
{
    // /proc refuses new files even to root; /proc/version is a readable regular file.
    if (!fs::is_regular_file("/proc/version")) {
        // Returns from the test and reports it as skipped, so systems without /proc do not count
        // as failures.
        GTEST_SKIP() << "no /proc";
    }
    const ops::HeaderResult proc = ops::WriteCHeader(u"/proc/version", kNow);
    EXPECT_FALSE(proc.ok);
    EXPECT_FALSE(proc.error.empty());
    EXPECT_FALSE(fs::exists("/proc/version.h"));
}

TEST_F(FileOpsTest, IrreplaceableTargetFailsWithoutLeavingAFile)
{
    // A folder in the header's place cannot be replaced; it stays, and no temporary file is left.
    const std::u16string path = Path(u"blocked.bin");
    WriteBytes(path, "abc");
    fs::create_directory(Native(path + u".h"));
    // The file inside shows that the folder is kept with its content, not emptied or recreated.
    WriteBytes(path + u".h/inside", "kept");
    const ops::HeaderResult blocked = ops::WriteCHeader(path, kNow);
    EXPECT_FALSE(blocked.ok);
    EXPECT_FALSE(blocked.error.empty());
    EXPECT_EQ(ReadBytes(path + u".h/inside"), "kept");
    EXPECT_EQ(Names(), (std::vector<std::string>{"blocked.bin", "blocked.bin.h"}));
}

// What a folder holds, links not followed: each name with its type, and the content and mode of
// each regular file.
std::vector<std::string> Snapshot(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string line = entry.path().filename().string();
        // Looks at the entry itself; status() would follow a link and report its target, and a
        // dangling link would seem to be missing.
        const fs::file_status status = entry.symlink_status();
        line += " type " + std::to_string(static_cast<int>(status.type()));
        if (fs::is_symlink(status)) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            // Reached for regular files only. Opening a FIFO here would block until a writer came.
            std::ifstream in(entry.path(), std::ios::binary);
            // The mode is written in decimal, so 0444 appears as 292.
            line += " mode " + std::to_string(static_cast<int>(status.permissions())) + ": " +
                    std::string(std::istreambuf_iterator<char>(in), {});
        }
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(FileOpsTest, RefusedHeaderTargetsAndInputsChangeNothing)
{
    // What stands at the header's name, or in the input's place: the header is never written onto
    // its input nor through anything but a regular file. The failure names the file it is about,
    // says why, and nothing in the folder changes; nothing blocks.
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture and get both paths
        // as arguments.
        void (*make)(const fs::path& input, const fs::path& header);
        // Chooses which path failedPath has to name: the input when true, otherwise the header.
        bool aboutInput;
        std::string error;
    };
    const Row rows[] = {
        {"symbolic link to the input",
         [](const fs::path&, const fs::path& header) { fs::create_symlink("input.bin", header); }, false,
         "Is a symbolic link"},
        {"symbolic link to another file",
         [](const fs::path& input, const fs::path& header) {
             // The temporary stream closes at the end of the statement, so the text is on disk
             // before the snapshot is taken. Writing through the link would change this file.
             std::ofstream(input.parent_path() / "other.txt") << "someone else's file";
             fs::create_symlink("other.txt", header);
         },
         false, "Is a symbolic link"},
        {"dangling symbolic link",
         [](const fs::path&, const fs::path& header) { fs::create_symlink("nowhere.h", header); }, false,
         "Is a symbolic link"},
        {"hard link to the input",
         [](const fs::path& input, const fs::path& header) { fs::create_hard_link(input, header); }, false,
         "Is the input file itself"},
        {"FIFO", [](const fs::path&, const fs::path& header) { ASSERT_EQ(::mkfifo(header.c_str(), 0644), 0); }, false,
         "Is a FIFO (named pipe)"},
        {"folder",
         [](const fs::path&, const fs::path& header) {
             fs::create_directory(header);
             std::ofstream(header / "inside") << "kept";
         },
         false, std::strerror(EISDIR)},
        {"read-only older header (0444)",
         [](const fs::path&, const fs::path& header) {
             std::ofstream(header) << "older header";
             // Set after the content is written, since the mode would stop an ordinary user from
             // opening the file for writing. Renaming over a file needs permission on the folder
             // only, so the refusal has to come from a look at the header itself.
             fs::permissions(header, fs::perms(0444));
         },
         false, std::strerror(EACCES)},
        {"missing input",
         [](const fs::path& input, const fs::path& header) {
             fs::remove(input);
             std::ofstream(header) << "older header";
         },
         true, std::strerror(ENOENT)},
        {"folder as the input",
         [](const fs::path& input, const fs::path&) {
             fs::remove(input);
             fs::create_directory(input);
         },
         true, std::strerror(EISDIR)},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One numbered folder per row, so nothing a row leaves behind can affect the next.
        const fs::path folder = m_dir / std::to_string(index++);
        fs::create_directory(folder);
        const std::u16string input = *util::FromUtf8((folder / "input.bin").string());
        const std::u16string header = input + u".h";
        // Written before make runs, because some rows link to the input or remove it.
        WriteBytes(input, "abc");
        row.make(Native(input), Native(header));
        // Taken after make has set the scene, so any difference later comes from the call under
        // test.
        const std::vector<std::string> before = Snapshot(folder);

        const ops::HeaderResult result =
            WithoutHanging([&input] { return ops::WriteCHeader(input, kNow); }, Native(header));
        EXPECT_FALSE(result.ok);
        // The target's path is filled in on failure too, even when the input is at fault.
        EXPECT_EQ(result.headerPath, header);
        EXPECT_EQ(result.failedPath, row.aboutInput ? input : header);
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(Snapshot(folder), before);
    }
}

TEST_F(FileOpsTest, FileMD5Text)
{
    const std::u16string empty = Path(u"空.txt");
    WriteBytes(empty, "");
    // An empty file still has a digest, the well-known MD5 of zero bytes.
    EXPECT_EQ(ops::FileMD5Text(empty), u"MD5\uFF1Ad41d8cd98f00b204e9800998ecf8427e\r\n\r\n文件名\uFF1A" + empty);

    const std::u16string abc = Path(u"abc.txt");
    WriteBytes(abc, "abc");
    EXPECT_EQ(ops::FileMD5Text(abc), u"MD5\uFF1A900150983cd24fb0d6963f7d28e17f72\r\n\r\n文件名\uFF1A" + abc);

    const std::u16string missing = Path(u"missing.txt");
    // A file that cannot be read keeps the same layout with nothing after the colon, which sets it
    // apart from an empty file.
    EXPECT_EQ(ops::FileMD5Text(missing), u"MD5\uFF1A\r\n\r\n文件名\uFF1A" + missing);
}

}  // namespace
