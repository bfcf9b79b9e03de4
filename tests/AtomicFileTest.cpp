#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("orvitools-atomic-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
        m_target = (m_folder / "target.txt").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // The names in the folder: a temporary file left behind would show up here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_folder;
    std::string m_target;
};

TEST_F(AtomicFileTest, ReplacesTheContentAndKeepsThePermissions) {
    Put(m_target, "old content that is longer");
    ASSERT_EQ(::chmod(m_target.c_str(), 0640), 0);
    std::string error = "unchanged";
    EXPECT_TRUE(util::WriteFileAtomically(m_target, std::string("new\0bytes", 9), &error));
    EXPECT_EQ(error, "unchanged");
    EXPECT_EQ(Read(m_target), std::string("new\0bytes", 9));
    EXPECT_EQ(fs::status(m_target).permissions(), fs::perms(0640));
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, NewFileGetsTheModeOfTheUmask) {
    const mode_t mask = ::umask(027);
    const bool written = util::WriteFileAtomically(m_target, "x");
    ::umask(mask);
    EXPECT_TRUE(written);
    EXPECT_EQ(fs::status(m_target).permissions(), fs::perms(0640));
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    Put(m_target, "old");
    const fs::path link = m_folder / "link.txt";
    fs::create_symlink(m_target, link);
    EXPECT_TRUE(util::WriteFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(m_target), "new");
}

TEST_F(AtomicFileTest, AbandonedWriteLeavesTheOldFile) {
    Put(m_target, "old");
    {
        util::AtomicFile file(m_target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half of the new"));
    }  // destroyed without Commit, as when the save is cut short
    EXPECT_EQ(Read(m_target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndSaysWhy) {
    // A file size limit makes writes fail even for root, like a full disk.
    Put(m_target, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = util::WriteFileAtomically(m_target, std::string(1000, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Read(m_target), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.txt"});
}

TEST_F(AtomicFileTest, ReportsTargetsThatCannotBeWritten) {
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

TEST_F(AtomicFileTest, StepsOutOfOrderFail) {
    util::AtomicFile file(m_target);
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::exists(m_target));
}

}  // namespace
