// The program's files on disk: reading without ever blocking, noticing another program's change,
// and new names beside a file that never replace anything.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "util/FileState.h"

namespace {

namespace fs = std::filesystem;
using util::FileRead;

// Each kind of path is read once and compared by status, reason and bytes. FileRead tells absence
// from other failures: a path that leads through a plain file is Unreadable with the system's
// message, not Missing.
TEST(FileState, ReadsRegularFilesAndNeverOpensOthers)
{
    TempDir dir;
    // The length is given because the zero byte would otherwise cut the literal to "a". The long
    // tail makes the content more than a small buffer would hold.
    const std::string bytes = std::string("a\0b", 3) + std::string(200000, 'z');
    TempDir::Write(dir / "file", bytes);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    const struct {
        const char* what;
        std::string path;
        FileRead::Status status;
        std::string reason;
        // Rows that leave this out follow links. With Refuse, a link is reported as NotRegular
        // even though its target could be read.
        util::Links links = util::Links::Follow;
    } rows[] = {
        {"a regular file", (dir / "file").string(), FileRead::Status::Read, ""},
        {"a link to it", (dir / "link").string(), FileRead::Status::Read, ""},
        {"a link to it, links refused", (dir / "link").string(), FileRead::Status::NotRegular, "a symbolic link",
         util::Links::Refuse},
        {"a regular file, links refused", (dir / "file").string(), FileRead::Status::Read, "", util::Links::Refuse},
        {"nothing there", (dir / "none").string(), FileRead::Status::Missing, ""},
        {"a FIFO without a writer, which would block an open", (dir / "fifo").string(), FileRead::Status::NotRegular,
         "a FIFO"},
        {"a folder", (dir / "folder").string(), FileRead::Status::NotRegular, "a folder"},
        {"a device", "/dev/null", FileRead::Status::NotRegular, "a character device"},
        {"through a plain file", (dir / "file" / "x").string(), FileRead::Status::Unreadable, "Not a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const FileRead read = util::ReadRegularFile(row.path, row.links);
        EXPECT_EQ(read.status, row.status);
        EXPECT_EQ(read.reason, row.reason);
        // Anything but Read has to come with no bytes, so a partial read cannot pass for content.
        EXPECT_EQ(read.bytes, row.status == FileRead::Status::Read ? bytes : "");
    }
}

// The steps build on one another: each changes what is at path and asks again, against the first
// snapshot or, near the end, against one of a missing file.
TEST(FileState, ChangesAreTheBytesNotTheTimes)
{
    TempDir dir;
    const std::string path = (dir / "file").string();
    TempDir::Write(path, "first");
    const util::FileSnapshot loaded = util::ReadRegularFile(path).snapshot;
    EXPECT_FALSE(util::ChangedSince(path, loaded));

    TempDir::Write(dir / "other", "first");
    fs::rename(dir / "other", path);  // rewritten with the same bytes: another inode, no change
    EXPECT_FALSE(util::ChangedSince(path, loaded));
    TempDir::Write(path, "second");
    EXPECT_TRUE(util::ChangedSince(path, loaded));
    // A program's own write would otherwise look like someone else's change; a snapshot made from
    // the path and the bytes just written becomes the new baseline.
    EXPECT_FALSE(util::ChangedSince(path, util::SnapshotAfterWrite(path, "second")));

    fs::remove(path);  // gone: nothing there that writing could lose
    EXPECT_FALSE(util::ChangedSince(path, loaded));
    // A missing file has a snapshot too. Measured against it, whatever appears at the path is a
    // change, be it a regular file or the FIFO below.
    const util::FileSnapshot missing = util::ReadRegularFile(path).snapshot;
    TempDir::Write(path, "created meanwhile");
    EXPECT_TRUE(util::ChangedSince(path, missing));
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(util::ChangedSince(path, missing));
}

TEST(FileState, NamesBesideNeverReplaceAnything)
{
    TempDir dir;
    const std::string path = (dir / "OrviTools_Text.txt").string();
    std::string first = util::FreeNameBeside(path, "saved");
    // rfind with position 0 looks for the prefix at the start only. What follows the dash is left
    // open, so the test does not depend on how names are made unique.
    EXPECT_EQ(fs::path(first).filename().string().rfind("OrviTools_Text.saved-", 0), 0u) << first;
    EXPECT_EQ(fs::path(first).extension(), ".txt");
    // The name is passed as a variable because the function may change it to the one it really
    // used; nullptr means that no error text is wanted.
    ASSERT_TRUE(util::WriteNewFileBeside(first, path, "saved", "one", nullptr));
    EXPECT_EQ(TempDir::Read(first), "one");

    // The name was taken meanwhile: the next free one is used, and nothing is replaced.
    std::string taken = first;
    ASSERT_TRUE(util::WriteNewFileBeside(taken, path, "saved", "two", nullptr));
    EXPECT_NE(taken, first);
    EXPECT_EQ(TempDir::Read(first), "one");
    EXPECT_EQ(TempDir::Read(taken), "two");

    TempDir::Write(path, "original");
    std::string error;
    // An ordinary rename would silently replace the target on POSIX. The refusal also has to leave
    // the source in place, since the rename further down still needs it.
    EXPECT_FALSE(util::RenameWithoutReplacing(path, first, &error));
    EXPECT_EQ(error, "File exists");
    EXPECT_EQ(TempDir::Read(first), "one");
    const std::string aside = util::FreeNameBeside(path, "original");
    EXPECT_TRUE(util::RenameWithoutReplacing(path, aside, &error));
    EXPECT_EQ(TempDir::Read(aside), "original");
    EXPECT_FALSE(fs::exists(path));

    // A missing folder is an error and not a name that is taken, so trying other names cannot
    // help, and the folder is not created.
    std::string inMissingFolder = (dir / "missing" / "x.txt").string();
    EXPECT_FALSE(util::WriteNewFileBeside(inMissingFolder, inMissingFolder, "saved", "x", &error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
