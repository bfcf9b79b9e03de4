#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "tests/ScopedFileSizeLimit.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "WithoutHanging.h"

namespace {

namespace fs = std::filesystem;

// A save that blocks fails the test instead of hanging it.
bool SaveWithoutHanging(const std::string& target, const std::string& bytes, std::string* error)
{
    return WithoutHanging([&] { return util::WriteFileAtomically(target, bytes, error); }, target);
}

// A Unix domain socket bound at path (as a running server leaves one).
void MakeSocket(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.Path();
        m_target = (m_folder / "target.txt").string();
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The names in the folder: a temporary file left behind would show up here.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The names in the folder, sorted.
    std::vector<std::string> SortedNames() const
    {
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
    fs::path m_folder;
    std::string m_target;
};

// A file rewritten in place (orvitools-cli --in-place) is replaced only if it is still the file
// that was read: one that another program removed, replaced or changed while it was worked on is
// left as that program left it, and no temporary file stays behind.
TEST_F(AtomicFileTest, RequiredUnchangedTargetIsReplacedOnlyIfUnchanged)
{
    struct Row {
        const char* what;
        void (*meanwhile)(const std::string& target);
        const char* reason;  // empty: written
    };
    const Row rows[] = {
        {"unchanged", [](const std::string&) {}, ""},
        {"removed", [](const std::string& target) { fs::remove(target); },
         "Removed by another program while it was worked on"},
        {"replaced by a new file",
         [](const std::string& target) {
             Put(target + ".theirs", "read");
             fs::rename(target + ".theirs", target);
         },
         "Replaced by another program while it was worked on"},
        {"appended to", [](const std::string& target) { std::ofstream(target, std::ios::app) << "more"; },
         "Changed by another program while it was worked on"},
        {"rewritten in place at the same size",
         [](const std::string& target) {
             struct stat before {};
             ::stat(target.c_str(), &before);
             Put(target, "READ");
             const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, target.c_str(), times, 0);
         },
         "Changed by another program while it was worked on"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Put(m_target, "read");
        struct stat read {};
        ASSERT_EQ(::stat(m_target.c_str(), &read), 0);
        util::AtomicFile file(m_target);
        file.RequireUnchanged(read);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("result"));
        row.meanwhile(m_target);
        const std::string before = fs::exists(m_target) ? Read(m_target) : "<none>";
        EXPECT_EQ(file.Commit(), *row.reason == '\0');
        EXPECT_EQ(file.Error(), row.reason);
        EXPECT_EQ(fs::exists(m_target) ? Read(m_target) : "<none>", *row.reason == '\0' ? "result" : before);
        const std::vector<std::string> names = Names();
        EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"target.txt"});
    }
}

TEST_F(AtomicFileTest, ReplacesTheContentAndKeepsThePermissions)
{
    Put(m_target, "old content that is longer");
    ASSERT_EQ(::chmod(m_target.c_str(), 0640), 0);
    std::string error = "unchanged";
    EXPECT_TRUE(util::WriteFileAtomically(m_target, std::string("new\0bytes", 9), &error));
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(Read(m_target), std::string("new\0bytes", 9));
    EXPECT_EQ(fs::status(m_target).permissions(), fs::perms(0640));
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, NewFileGetsTheModeOfTheUmask)
{
    const mode_t mask = ::umask(027);
    const bool written = util::WriteFileAtomically(m_target, "x");
    ::umask(mask);
    EXPECT_TRUE(written);
    EXPECT_EQ(fs::status(m_target).permissions(), fs::perms(0640));
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink)
{
    Put(m_target, "old");
    const fs::path link = m_folder / "link.txt";
    fs::create_symlink(m_target, link);
    EXPECT_TRUE(util::WriteFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(m_target), "new");
}

TEST_F(AtomicFileTest, AbandonedWriteLeavesTheOldFile)
{
    Put(m_target, "old");
    {
        util::AtomicFile file(m_target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half of the new"));
    }  // destroyed without Commit, as when the save is cut short
    EXPECT_EQ(Read(m_target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndSaysWhy)
{
    // A file size limit makes writes fail even for root, like a full disk.
    Put(m_target, "old");
    std::string error;
    bool written = false;
    {
        const testsupport::ScopedFileSizeLimit limit(100);
        written = util::WriteFileAtomically(m_target, std::string(1000, 'n'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Read(m_target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, ReportsTargetsThatCannotBeWritten)
{
    fs::create_directory(m_folder / "folder");
    struct Row {
        const char* what;
        std::string target, error;
    };
    const Row rows[] = {
        {"missing folder", (m_folder / "missing" / "file.txt").string(), "No such file or directory"},
        {"full device", "/dev/full", "No space left on device"},
        {"a folder", (m_folder / "folder").string(), "Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        EXPECT_FALSE(util::WriteFileAtomically(row.target, "bytes", &error));
        EXPECT_EQ(error, row.error);
    }
    // The device is written in place, never renamed over.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_directory(m_folder / "folder"));
}

TEST_F(AtomicFileTest, RefusedTargetsStayAsTheyWere)
{
    // Protected files, and files that a write would wait on: the save fails at once with the
    // reason, and nothing in the folder changes (no temporary file left either).
    struct Row {
        const char* what;
        void (*make)(const fs::path& target);
        std::string error;
    };
    const Row rows[] = {
        {"no write bit (0444), also for root",
         [](const fs::path& target) {
             Put(target, "protected");
             fs::permissions(target, fs::perms(0444));
         },
         "Permission denied"},
        {"link to a file without write bits",
         [](const fs::path& target) {
             Put(target.string() + ".real", "protected");
             fs::permissions(target.string() + ".real", fs::perms(0444));
             fs::create_symlink(target.filename().string() + ".real", target);
         },
         "Permission denied"},
        {"FIFO without a reader", [](const fs::path& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); },
         "Is a FIFO (named pipe)"},
        {"link to a FIFO",
         [](const fs::path& target) {
             ASSERT_EQ(::mkfifo((target.string() + ".fifo").c_str(), 0644), 0);
             fs::create_symlink(target.filename().string() + ".fifo", target);
         },
         "Is a FIFO (named pipe)"},
        {"socket", [](const fs::path& target) { MakeSocket(target); }, "Is a socket"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path folder = m_folder / std::to_string(index++);
        fs::create_directory(folder);
        const fs::path target = folder / "target.txt";
        row.make(target);
        const auto before = fs::directory_iterator(folder);
        std::vector<fs::path> namesBefore(fs::begin(before), fs::end(before));

        std::string error;
        EXPECT_FALSE(SaveWithoutHanging(target.string(), "new", &error));
        EXPECT_EQ(error, row.error);

        const auto after = fs::directory_iterator(folder);
        std::vector<fs::path> namesAfter(fs::begin(after), fs::end(after));
        std::sort(namesBefore.begin(), namesBefore.end());
        std::sort(namesAfter.begin(), namesAfter.end());
        EXPECT_EQ(namesAfter, namesBefore);
        const fs::path file = fs::is_symlink(target) ? fs::canonical(target) : target;
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(Read(file.string()), "protected");
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
        }
    }
}

TEST_F(AtomicFileTest, DeviceIsWrittenInPlace)
{
    // A character device cannot be renamed over: it is written directly, through a link too.
    const fs::path link = m_folder / "target.txt";
    fs::create_symlink("/dev/null", link);
    std::string error;
    EXPECT_TRUE(SaveWithoutHanging(link.string(), "into nothing", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, LeftoversOfKilledSavesAreRemovedAndLiveSavesKept)
{
    Put(m_target, "old");
    // Names that are not a temporary file of this target stay.
    const std::vector<std::string> others = {"other.txt.tmp-Ab12Cd", "target.txt.tmp-Ab12C", "target.txt.tmp-Ab12Cde",
                                             "target.txt.tmp-Ab-2Cd"};
    for (const std::string& name : others) {
        Put((m_folder / name).string(), "not ours");
    }

    // A save in another process, stopped half way while that process still runs.
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(started[0]);
        util::AtomicFile file(m_target);
        const bool opened = file.Open() && file.Write("half of the new");
        [[maybe_unused]] const ssize_t written = ::write(started[1], opened ? "1" : "0", 1);
        for (;;) {
            ::pause();  // until killed; never back into the test program
        }
    }
    ::close(started[1]);
    char opened = 0;
    ASSERT_EQ(::read(started[0], &opened, 1), 1);
    ::close(started[0]);
    ASSERT_EQ(opened, '1');
    // And one in this process, as another window of the same program would have it.
    util::AtomicFile live(m_target);
    ASSERT_TRUE(live.Open());
    ASSERT_TRUE(live.Write("new"));
    ASSERT_EQ(Names().size(), others.size() + 3);

    EXPECT_EQ(util::RemoveLeftoverTemporaries(m_target), 0u);
    EXPECT_EQ(Names().size(), others.size() + 3);

    // Killed, the child leaves its temporary file unlocked: now it is a leftover.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(util::RemoveLeftoverTemporaries(m_target), 1u);
    EXPECT_EQ(Names().size(), others.size() + 2);

    // The live save goes on undisturbed.
    EXPECT_TRUE(live.Commit()) << live.Error();
    EXPECT_EQ(Read(m_target), "new");
    std::vector<std::string> expected = others;
    expected.push_back("target.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedNames(), expected);
}

TEST_F(AtomicFileTest, CleanUpStaysInTheFolderOfTheName)
{
    // A link at the name leads elsewhere: what lies beside the file it names is not this
    // folder's, and a link among the leftovers' names is not a leftover.
    fs::create_directory(m_folder / "real");
    Put((m_folder / "real" / "file.txt").string(), "old");
    const fs::path link = m_folder / "link.txt";
    fs::create_symlink("real/file.txt", link);
    Put((m_folder / "real" / "file.txt.tmp-Q1w2E3").string(), "theirs");
    Put((m_folder / "real" / "link.txt.tmp-Q1w2E3").string(), "theirs");
    Put((m_folder / "link.txt.tmp-Q1w2E3").string(), "half");
    fs::create_symlink("real/file.txt", m_folder / "link.txt.tmp-A1b2C3");
    EXPECT_EQ(util::RemoveLeftoverTemporaries(link.string()), 1u);
    EXPECT_FALSE(fs::exists(m_folder / "link.txt.tmp-Q1w2E3"));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.txt.tmp-A1b2C3"));
    EXPECT_EQ(Read((m_folder / "real" / "file.txt.tmp-Q1w2E3").string()), "theirs");
    EXPECT_EQ(Read((m_folder / "real" / "link.txt.tmp-Q1w2E3").string()), "theirs");
    EXPECT_EQ(Read(link.string()), "old");
}

TEST_F(AtomicFileTest, OwnFileIsNeverALinkNorAFileWithOtherNames)
{
    Put((m_folder / "elsewhere.txt").string(), "theirs");
    const struct {
        const char* what;
        void (*make)(const fs::path& existing, const fs::path& name);
        const char* error;
    } rows[] = {
        {"symbolic link", [](const fs::path& e, const fs::path& n) { fs::create_symlink(e, n); }, "Is a symbolic link"},
        {"hard link", [](const fs::path& e, const fs::path& n) { fs::create_hard_link(e, n); },
         "Has other names (hard links)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(m_target);
        row.make(m_folder / "elsewhere.txt", m_target);
        std::string error;
        EXPECT_FALSE(util::WriteFileAtomically(m_target, "mine", &error, util::AtomicFile::Target::OwnFile));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(Read((m_folder / "elsewhere.txt").string()), "theirs");
        EXPECT_EQ(SortedNames(), (std::vector<std::string>{"elsewhere.txt", "target.txt"}));
    }
    // A plain file of one name is replaced as ever.
    fs::remove(m_target);
    EXPECT_TRUE(util::WriteFileAtomically(m_target, "mine", nullptr, util::AtomicFile::Target::OwnFile));
    EXPECT_EQ(Read(m_target), "mine");
}

TEST_F(AtomicFileTest, SavesGoOnWhileAnotherWindowCleansUp)
{
    // One window saves again and again while another starts and cleans up: every save holds its
    // temporary file until it has its final name, so no save loses it.
    std::atomic<bool> saving = true;
    std::thread cleaner([&] {
        while (saving) {
            util::RemoveLeftoverTemporaries(m_target);
        }
    });
    int failed = 0;
    std::string lastError;
    for (int i = 0; i < 200; ++i) {
        if (!util::WriteFileAtomically(m_target, "save " + std::to_string(i), &lastError)) {
            ++failed;
        }
    }
    saving = false;
    cleaner.join();
    EXPECT_EQ(failed, 0) << lastError;
    EXPECT_EQ(Read(m_target), "save 199");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, StepsOutOfOrderFail)
{
    util::AtomicFile file(m_target);
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::exists(m_target));
}

}  // namespace
