// Faults around the program's files: saving the workspace text and the configuration into a folder
// that cannot be written, onto a full disk, and with the program killed in the middle of a save
// (the previous file stays whole and the caller learns why); hashing files that shrink, vanish,
// block or cannot be read while they are hashed (a clear result, never a hang).

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <new>
#include <ostream>
#include <optional>
#include <random>
#include <sstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AddressSpaceLimit.h"
#include "TempDir.h"
#include "tests/ScopedFileSizeLimit.h"
#include "WithoutHanging.h"
#include "config/KeyValue.h"
#include "util/AtomicFile.h"
#include "util/FileState.h"
#include "util/Md5.h"
#include "util/Utf.h"
#include "workspace/Commands.h"
#include "tests/support/HeadlessWindow.h"
#include "workspace/MainWindowCore.h"
#include "workspace/Protocol.h"
#include "workspace/SavedText.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Runs in folder as the working directory, and goes back to where it was.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path m_previous;
};

// The three saves the program makes. Each writes text into the folder under the program's file
// name and says whether it succeeded and, where the interface tells it, why not.
struct Saver {
    const char* name;
    const char16_t* fileName;
    bool tellsWhy;
    bool (*save)(const fs::path& folder, const std::u16string& text, std::string& error);
};

bool SaveTextFile(const fs::path& folder, const std::u16string& text, std::string& error)
{
    return workspace::SaveSavedText((folder / workspace::kTextFileName).u16string(), text, &error);
}

// The closing save: the window pulls what the edit control shows and writes it to the saved-text
// file in the working directory.
bool SaveOnClosing(const fs::path& folder, const std::u16string& text, std::string& error)
{
    std::optional<WorkingFolder> inside;
    if (folder != ".")  // "." may be a folder removed meanwhile, which has no path to return to
        inside.emplace(folder);
    workspace::HeadlessWindow window;
    window.m_controls.edit = text;
    return window.SaveWorkspaceText(&error);
}

bool SaveConfiguration(const fs::path& folder, const std::u16string& text, std::string& error)
{
    Entity::ConfigStore store;
    store.m_separator = u'=';
    store.m_map[u"current_tab_index"] = u"2";
    store.m_map[u"version"] = text;
    const bool saved = store.SaveToFile((folder / workspace::kConfigFileName).u16string());
    if (!saved)
        error = "(SaveToFile reports no reason)";
    return saved;
}

void PrintTo(const Saver& saver, std::ostream* out)
{
    *out << saver.name;
}

const Saver kSavers[] = {
    {"SavedTextFile", workspace::kTextFileName, true, SaveTextFile},
    {"WindowClosing", workspace::kTextFileName, true, SaveOnClosing},
    {"Configuration", workspace::kConfigFileName, false, SaveConfiguration},
};

// The user and group "nobody", whom root becomes to meet permissions.
constexpr uid_t kNobody = 65534;

// Everything a child writes into the pipe until it ends; closes the pipe's end.
std::string ReadToEnd(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// Runs what as an ordinary user and returns its result: directly when the tests do not run as
// root; as root (whom file permissions do not stop) in a child process that has become "nobody".
// nullopt when that fails.
std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& what)
{
    if (::geteuid() != 0)
        return what();
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        // The child never returns into the test program.
        ::close(channel[0]);
        std::string result = "E";
        try {
            // Out of the working folder first: nobody may not be allowed back into it.
            if (::chdir("/") == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                result = "R" + what();
        } catch (...) {
            result = "E";
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    const std::string result = ReadToEnd(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (result.empty() || result.front() != 'R')
        return std::nullopt;
    return result.substr(1);
}

class SaveFaults : public testing::TestWithParam<Saver> {
protected:
    fs::path File(const fs::path& folder) const { return folder / GetParam().fileName; }

    // The file names in the folder other than the target: a temporary file left behind shows here.
    static std::vector<std::string> OtherNames(const fs::path& folder, const fs::path& target)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != target.filename())
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The bytes a successful save writes for text (saved in a folder of its own).
    std::string BytesOf(const std::u16string& text)
    {
        const TempDir folder;
        std::string error;
        EXPECT_TRUE(GetParam().save(folder.Path(), text, error)) << error;
        return TempDir::Read(File(folder.Path()));
    }

    void ExpectFailure(bool saved, const std::string& error) const
    {
        EXPECT_FALSE(saved);
        if (GetParam().tellsWhy) {
            EXPECT_FALSE(error.empty()) << "the caller must learn why the text was not saved";
        }
    }
};

TEST_P(SaveFaults, ReadOnlyFolderKeepsTheOldFile)
{
    // The folder and the old file belong to the user who saves; the folder is read-only, the file
    // itself is writable. Root ignores permissions, so as root the save runs as "nobody".
    TempDir dir;
    const fs::path folder = dir / "read-only";
    fs::create_directory(folder);
    TempDir::Write(File(folder), "old content\r\n");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(File(folder).c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    const std::optional<std::string> outcome = AsOrdinaryUser([&] {
        std::string error;
        const bool saved = GetParam().save(folder, u"new content", error);
        return (saved ? "1" : "0") + error;
    });
    fs::permissions(folder, fs::perms::owner_all);
    if (!outcome)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";

    ExpectFailure(outcome->front() == '1', outcome->substr(1));
    EXPECT_EQ(TempDir::Read(File(folder)), "old content\r\n");
    EXPECT_EQ(OtherNames(folder, File(folder)), std::vector<std::string>{});
}

TEST_P(SaveFaults, ReadOnlyFileIsKept)
{
    // The user protected the file (no write bit at all): the save is refused, also for root, and
    // the file keeps its content and its mode; a rename would have replaced it regardless.
    TempDir dir;
    TempDir::Write(File(dir.Path()), "protected\r\n");
    fs::permissions(File(dir.Path()), fs::perms(0444));
    std::string error;
    ExpectFailure(GetParam().save(dir.Path(), u"new content", error), error);
    if (GetParam().tellsWhy) {
        EXPECT_EQ(error, std::strerror(EACCES));
    }
    EXPECT_EQ(TempDir::Read(File(dir.Path())), "protected\r\n");
    EXPECT_EQ(fs::status(File(dir.Path())).permissions(), fs::perms(0444));
    EXPECT_EQ(OtherNames(dir.Path(), File(dir.Path())), std::vector<std::string>{});
}

TEST_P(SaveFaults, FileTheUserMayNotWriteIsKept)
{
    // The folder is open to all, the file is not writable for the user who saves: as root, a
    // file of root's that "nobody" saves over; otherwise a file of the user's own whose write bit
    // is for the group only.
    TempDir dir;
    const fs::path folder = dir / "open-folder";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    TempDir::Write(File(folder), "not yours\r\n");
    const fs::perms mode = ::geteuid() == 0 ? fs::perms(0644) : fs::perms(0464);
    fs::permissions(File(folder), mode);

    const std::optional<std::string> outcome = AsOrdinaryUser([&] {
        std::string error;
        const bool saved = GetParam().save(folder, u"new content", error);
        return (saved ? "1" : "0") + error;
    });
    fs::permissions(File(folder), fs::perms(0644));
    if (!outcome)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";

    ExpectFailure(outcome->front() == '1', outcome->substr(1));
    if (GetParam().tellsWhy) {
        EXPECT_EQ(outcome->substr(1), std::strerror(EACCES));
    }
    EXPECT_EQ(TempDir::Read(File(folder)), "not yours\r\n");
    EXPECT_EQ(OtherNames(folder, File(folder)), std::vector<std::string>{});
}

TEST_P(SaveFaults, FifoInTheFilesPlaceIsRefusedAtOnce)
{
    // A FIFO named like the program's file: writing to it would wait for a reader forever.
    TempDir dir;
    ASSERT_EQ(::mkfifo(File(dir.Path()).c_str(), 0644), 0);
    std::string error;
    const bool saved = WithoutHanging([&] { return GetParam().save(dir.Path(), u"text", error); }, File(dir.Path()));
    ExpectFailure(saved, error);
    if (GetParam().tellsWhy) {
        EXPECT_EQ(error, "Is a FIFO (named pipe)");
    }
    EXPECT_TRUE(fs::is_fifo(File(dir.Path())));
    EXPECT_EQ(OtherNames(dir.Path(), File(dir.Path())), std::vector<std::string>{});
}

TEST_P(SaveFaults, FolderThatCannotHoldFilesFails)
{
    // Root-proof ways to have no writable folder: the working folder removed while the program
    // runs in it, and a regular file standing where the folder should be.
    TempDir dir;
    {
        SCOPED_TRACE("working folder removed");
        const fs::path folder = dir / "removed";
        fs::create_directory(folder);
        const WorkingFolder inside(folder);
        fs::remove(folder);
        std::string error;
        ExpectFailure(GetParam().save(".", u"text", error), error);
    }
    if (GetParam().save != SaveOnClosing) {  // the window cannot work inside a regular file
        SCOPED_TRACE("a regular file as the folder");
        TempDir::Write(dir / "plain-file", "not a folder");
        std::string error;
        ExpectFailure(GetParam().save(dir / "plain-file", u"text", error), error);
        EXPECT_EQ(TempDir::Read(dir / "plain-file"), "not a folder");
    }
}

TEST_P(SaveFaults, LinkToADeviceIsNeverFollowed)
{
    // The program's file is a link to /dev/full: the link is refused, and the device is never
    // opened.
    TempDir dir;
    fs::create_symlink("/dev/full", File(dir.Path()));
    std::string error;
    const bool saved = GetParam().save(dir.Path(), u"text that does not fit", error);
    ExpectFailure(saved, error);
    if (GetParam().tellsWhy) {
        EXPECT_EQ(error, "Is a symbolic link");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(File(dir.Path())));
}

TEST_P(SaveFaults, DiskFillingPartWayKeepsTheOldFile)
{
    // A file size limit stops the write part way, as a disk that fills up does, also for root.
    TempDir dir;
    const std::string old = BytesOf(u"old text");
    TempDir::Write(File(dir.Path()), old);

    std::string error;
    bool written = false;
    {
        const testsupport::ScopedFileSizeLimit limit(4096);
        written = GetParam().save(dir.Path(), std::u16string(64 * 1024, u'n'), error);
    }

    ExpectFailure(written, error);
    if (GetParam().tellsWhy) {
        EXPECT_EQ(error, std::strerror(EFBIG));
    }
    EXPECT_EQ(TempDir::Read(File(dir.Path())), old);
    EXPECT_EQ(OtherNames(dir.Path(), File(dir.Path())), std::vector<std::string>{});
}

// A text of about 500 KB in lines, so that one save takes a few milliseconds.
std::u16string BigText(char16_t fill)
{
    std::u16string text;
    for (int line = 0; line < 5000; ++line) {
        text.append(95, fill);
        text += u"\r\n";
    }
    text += u"end";
    return text;
}

TEST_P(SaveFaults, KilledInTheMiddleOfASaveLeavesAWholeFile)
{
    // A child saves two texts in turn without pause; it is killed at random moments, half of
    // them while it writes the new content. After each kill the file holds one of the two texts,
    // complete.
    const std::u16string texts[] = {BigText(u'a'), BigText(u'b')};
    const std::string bytes[] = {BytesOf(texts[0]), BytesOf(texts[1])};
    ASSERT_NE(bytes[0], bytes[1]);

    TempDir dir;
    const fs::path target = File(dir.Path());
    std::string error;
    const auto saveStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(GetParam().save(dir.Path(), texts[0], error)) << error;
    const auto saveTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - saveStart);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A kill anywhere in the next two saves.
    std::uniform_int_distribution<long long> delayMicroseconds(0, 2 * saveTime.count());

    int killedMidSave = 0;  // kills that left a temporary file behind: inside a save, before the rename
    // At least kKills rounds, and more (up to a limit) until one kill has landed inside a save: on
    // a fast file system a save is over in a moment, and a test whose kills all miss shows nothing.
    constexpr int kKills = 20;
    constexpr int kMaxRounds = 10 * kKills;
    int round = 0;
    for (; round < kKills || (killedMidSave == 0 && round < kMaxRounds); ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            // The child saves until it is killed and never returns into the test program.
            ::close(started[0]);
            try {
                for (unsigned i = 1;; ++i) {
                    std::string ignored;
                    GetParam().save(dir.Path(), texts[i % 2], ignored);
                    if (i == 1) {
                        // From now on the child does nothing but save.
                        [[maybe_unused]] const ssize_t written = ::write(started[1], "s", 1);
                        ::close(started[1]);
                    }
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(started[1]);
        char signal = 0;
        const bool childStarted = ::read(started[0], &signal, 1) == 1;
        ::close(started[0]);
        if (round % 2 == 0) {
            // At any moment of the save cycle, encoding and renaming included.
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        } else {
            // While the new content is being written: once the temporary file is there.
            const auto giveUp = std::chrono::steady_clock::now() + 5s;
            while (OtherNames(dir.Path(), target).empty() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            // Mostly at once; now and then a little later, deeper into the write.
            if (round % 4 == 3)
                std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random) / 64));
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(childStarted);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::string content = TempDir::Read(target);
        ASSERT_TRUE(content == bytes[0] || content == bytes[1])
            << "round " << round << ": the file holds " << content.size() << " bytes, neither text whole";

        // A killed save leaves its temporary file beside the target (until the program's next
        // start removes it).
        const std::vector<std::string> leftovers = OtherNames(dir.Path(), target);
        if (!leftovers.empty())
            ++killedMidSave;
        for (const std::string& name : leftovers)
            fs::remove(dir / name);
    }
    RecordProperty("killed_mid_save", killedMidSave);
    std::printf("%d of %d kills landed inside a save (one save takes %lld us)\n", killedMidSave, round,
                static_cast<long long>(saveTime.count()));
    EXPECT_GT(killedMidSave, 0) << "no kill landed inside a save, so the test showed nothing";

    if (GetParam().fileName == workspace::kTextFileName) {
        // And the next start loads one of the two texts.
        const WorkingFolder inside(dir.Path());
        workspace::HeadlessWindow window;
        window.LoadWorkspaceText();
        EXPECT_TRUE(window.m_controls.edit == texts[0] || window.m_controls.edit == texts[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaults, testing::ValuesIn(kSavers),
                         [](const testing::TestParamInfo<Saver>& row) { return std::string(row.param.name); });

// Hashing.

std::u16string DigestOf(const std::string& bytes)
{
    util::Md5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string hex;
    for (const std::uint8_t byte : md5.Finish()) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 0xF];
    }
    return Wide(hex);
}

std::string PatternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

// The read position of this process's open descriptor on file (from /proc/self/fdinfo), or -1
// while none is open.
long long ReadPosition(const fs::path& file)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        if (fs::read_symlink(entry.path(), error) != file)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        long long position = -1;
        if (info >> key >> position && key == "pos:")
            return position;
    }
    return -1;
}

// Hashes file on another thread and calls fault once the read position has passed half the file.
// False when the hash was done before that (the machine was too quick to catch it).
bool HashWithFaultHalfWay(const fs::path& file, std::size_t size, const std::function<void()>& fault,
                          std::u16string& digest)
{
    std::future<std::u16string> hashing =
        std::async(std::launch::async, [&file] { return util::FileMD5(file.u16string()); });
    bool faulted = false;
    while (hashing.wait_for(0s) != std::future_status::ready) {
        if (ReadPosition(file) >= static_cast<long long>(size / 2)) {
            fault();
            faulted = true;
            break;
        }
    }
    if (hashing.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "hashing did not end";
        std::abort();  // the thread cannot be abandoned safely
    }
    digest = hashing.get();
    return faulted;
}

// A file that changes while it is hashed, more than half way through: the digest is never that
// of a mixture. Cut to a quarter, the bytes read are neither the old content nor the new one, so
// no digest or the new content's; removed, the name goes but a reader that has the file open
// still reads it whole.
TEST(HashingFaults, FileChangedWhileReadGivesNoDigestOfAMixture)
{
    struct Row {
        const char* what;
        void (*fault)(const fs::path& file, std::size_t size);
        bool (*acceptable)(const std::u16string& digest, const std::string& bytes);
    };
    const Row rows[] = {
        {"cut to a quarter", [](const fs::path& file, std::size_t size) { fs::resize_file(file, size / 4); },
         [](const std::u16string& digest, const std::string& bytes) {
             return digest.empty() || digest == DigestOf(bytes.substr(0, bytes.size() / 4));
         }},
        {"removed", [](const fs::path& file, std::size_t) { fs::remove(file); },
         [](const std::u16string& digest, const std::string& bytes) { return digest == DigestOf(bytes); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const fs::path file = dir / "changing.bin";
        bool caught = false;
        for (std::size_t size = std::size_t{32} << 20; size <= std::size_t{256} << 20 && !caught; size *= 2) {
            const std::string bytes = PatternBytes(size);
            TempDir::Write(file, bytes);
            std::u16string digest;
            caught = HashWithFaultHalfWay(
                file, size, [&] { row.fault(file, size); }, digest);
            if (caught) {
                EXPECT_TRUE(row.acceptable(digest, bytes)) << "the digest of a part or a mixture was given";
            }
        }
        if (!caught)
            std::printf("every hash ended before the file could be %s\n", row.what);
    }
}

TEST(HashingFaults, FifoWithASilentWriterDoesNotHang)
{
    // A writer holds the FIFO open and never writes: reading it would wait forever.
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::future<std::u16string> hashing =
        std::async(std::launch::async, [&fifo] { return util::FileMD5(fifo.u16string()); });
    const bool finished = hashing.wait_for(10s) == std::future_status::ready;
    ::close(writer);  // ends a blocked read with end of file
    ASSERT_TRUE(finished) << "hashing a FIFO hung";
    EXPECT_EQ(hashing.get(), u"");
}

TEST(HashingFaults, FileWithoutReadPermissionGivesNoDigest)
{
    TempDir dir;
    const fs::path secret = dir / "secret";
    TempDir::Write(secret, "content");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(secret.c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(secret, fs::perms::none);
    const std::optional<std::string> digest =
        AsOrdinaryUser([&] { return util::ToUtf8(util::FileMD5(secret.u16string())); });
    if (!digest)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";
    EXPECT_EQ(*digest, "");
}

TEST(HashingFaults, WhatCannotBeHashedShowsAnEmptyDigest)
{
    // What the user sees: the file MD5 button on a folder, a FIFO without a writer or a missing
    // file gives the message with an empty digest, at once.
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    for (const fs::path& path : {fs::path(dir / "folder"), fifo, fs::path(dir / "missing")}) {
        SCOPED_TRACE(path.string());
        workspace::HeadlessWindow window;
        window.m_dialogs.m_openFileAnswers.push_back(path.u16string());
        commands::ShowFileMD5(window);
        EXPECT_EQ(window.m_controls.edit, u"MD5：\r\n\r\n文件名：" + path.u16string());
        EXPECT_TRUE(window.m_dialogs.m_messages.empty());
    }
}

// ---- a real limit on memory ----------------------------------------------------------------

// A fingerprint of what the user sees and of the history, taken without memory (the child has
// little to spare): sizes, both ends and every 4096th unit of each text.
std::uint64_t Fingerprint(const workspace::HeadlessWindow& window)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    const auto text = [&mix](const std::u16string& t) {
        mix(t.size());
        for (std::size_t i = 0; i < t.size(); i += (i < 64 || i + 64 >= t.size()) ? std::size_t{1} : std::size_t{4096})
            mix(t[i]);
    };
    text(window.m_controls.edit);
    text(window.m_controls.wrapEdit);
    text(window.m_controls.undoCounter);
    text(window.m_controls.redoCounter);
    for (const auto* list : {&window.m_workspace.m_undoList, &window.m_workspace.m_redoList}) {
        mix(list->size());
        for (const std::u16string& entry : *list)
            text(entry);
    }
    return hash;
}

bool CounterShows(const std::u16string& counter, std::size_t size)
{
    std::size_t value = 0;
    for (char16_t c : counter)
        value = value * 10 + static_cast<std::size_t>(c - u'0');
    return value == size && !counter.empty();
}

struct LimitedButton {
    const char* name;
    std::function<void(workspace::HeadlessWindow&)> click;
    bool asksForFile;
};

void Answer(workspace::HeadlessWindow& window, bool yes)
{
    window.m_dialogs.m_yesNoAnswers.assign(1, yes);
}

const LimitedButton kLimitedButtons[] = {
    {"length", commands::ShowLengthStatistics, false},
    {"reverse", commands::ReverseLines, false},
    {"remove-blanks", commands::RemoveBlanks, false},
    {"remove-line-breaks", commands::RemoveLineBreaks, false},
    {"split2", [](workspace::HeadlessWindow& w) { commands::SplitIntoGroups(w, 2); }, false},
    {"split8", [](workspace::HeadlessWindow& w) { commands::SplitIntoGroups(w, 8); }, false},
    {"hex-xor", commands::HexLineXor, false},
    {"hex-columns", commands::HexLinesToColumns, false},
    {"file-md5", commands::ShowFileMD5, true},
    {"float-bytes", commands::FloatBytes, false},
    {"bin-to-hex", commands::BinToHex, false},
    {"ascii-hex", commands::AsciiToHex, false},
    {"hex-to-char", commands::HexToChar, false},
    {"upper", commands::UpperCase, false},
    {"lower", commands::LowerCase, false},
    {"swap-case", commands::SwapCase, false},
    {"guid", commands::MakeHeaderGuid, false},
    {"c-header", commands::BinToCHeader, true},
    {"char-array", commands::ToCharArray, false},
    {"tchar-array", commands::ToTcharArray, false},
    {"java-string", commands::ToJavaString, false},
    {"java-stringbuffer", commands::ToJavaStringBuffer, false},
    {"java-singleline", commands::ToJavaSingleLine, false},
    {"excel-split", commands::ExcelSplit, false},
    {"regex-find", [](workspace::HeadlessWindow& w) { commands::RegexFind(w, u"[0-9]+\\.[0-9]+m"); }, false},
    {"regex-replace", [](workspace::HeadlessWindow& w) { commands::RegexReplaceAll(w, u"([a-z]+)", u"<$1>"); }, false},
    {"undo", [](workspace::HeadlessWindow& w) { w.OnUndo(); }, false},
    {"redo", [](workspace::HeadlessWindow& w) { w.OnRedo(); }, false},
    {"undo-again", [](workspace::HeadlessWindow& w) { w.OnUndo(); }, false},
    {"clear-redo",
     [](workspace::HeadlessWindow& w) {
         Answer(w, true);
         w.OnClearRedo();
     },
     false},
    {"clear-undo",
     [](workspace::HeadlessWindow& w) {
         Answer(w, true);
         w.OnClearUndo();
     },
     false},
};

// One line per click on out: "NAME ok", "NAME oom" or "NAME BAD why". Allocates nothing.
void Report(int out, const char* name, const char* verdict)
{
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%s %s\n", name, verdict);
    if (length > 0) [[maybe_unused]]
        const ssize_t written = ::write(out, line, static_cast<std::size_t>(length));
}

// The child's part: every button, twice, each time on a text of 4 MB just pasted over the
// previous result, with a few tens of MB to spare. A paste that cannot get its memory is reported
// as "skipped": it is not a click.
[[noreturn]] void ClickEveryButtonUnderLimit(int out, const std::u16string& file)
{
    std::u16string text;
    const std::u16string line = u"4142 43 ab Cd 3.5m x\r\n";
    while (text.size() < (std::size_t{2} << 20))
        text += line;
    std::vector<std::u16string> answers(2 * std::size(kLimitedButtons), file);
    std::u16string pasted;
    pasted.reserve(text.size());

    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = AddressSpaceInUse() + (std::size_t{40} << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        Report(out, "setrlimit", "BAD cannot set the limit");
        ::_exit(0);
    }

    // Made under the limit, so that the history's budget follows it.
    workspace::HeadlessWindow window;
    window.m_dialogs.m_messages.reserve(4 * std::size(kLimitedButtons));
    std::size_t answer = 0;
    for (int round = 0; round < 2; ++round) {
        for (const LimitedButton& button : kLimitedButtons) {
            if (button.asksForFile) {
                window.m_dialogs.m_openFileAnswers.clear();
                window.m_dialogs.m_openFileAnswers.push_back(std::move(answers[answer++]));
            }
            // The paste goes through a buffer of the text's size, so that the control's own
            // buffer is given up only when the new one is whole.
            try {
                pasted.assign(text);
                window.m_controls.edit.swap(pasted);
            } catch (const std::bad_alloc&) {
                Report(out, button.name, "skipped");
                continue;
            }
            const std::uint64_t before = Fingerprint(window);
            const std::size_t messages = window.m_dialogs.m_messages.size();
            try {
                button.click(window);
            } catch (const std::bad_alloc&) {
                Report(out, button.name, "BAD std::bad_alloc left the click");
                continue;
            }
            const auto& w = window.m_workspace;
            const bool outOfMemory = window.m_dialogs.m_messages.size() > messages &&
                                     window.m_dialogs.m_messages.back() == workspace::kOutOfMemoryMessage;
            if (outOfMemory && Fingerprint(window) != before)
                Report(out, button.name, "BAD out of memory, but the state changed");
            else if (!CounterShows(window.m_controls.undoCounter, w.m_undoList.size()) ||
                     !CounterShows(window.m_controls.redoCounter, w.m_redoList.size()))
                Report(out, button.name, "BAD the counters do not show the lists");
            else
                Report(out, button.name, outOfMemory ? "oom" : "ok");
        }
    }
    ::_exit(0);
}

TEST(MemoryLimit, EveryButtonCompletesOrReportsWithNothingChanged)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit leaves";
    TempDir dir;
    const fs::path file = dir / "data.bin";
    TempDir::Write(file, std::string(std::size_t{1} << 20, 'x'));

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        ClickEveryButtonUnderLimit(channel[1], file.u16string());
    }
    ::close(channel[1]);
    const std::string report = ReadToEnd(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status) << " after:\n" << report;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::size_t completed = 0, outOfMemory = 0;
    std::istringstream lines(report);
    for (std::string name, verdict; lines >> name >> verdict;) {
        std::string rest;
        std::getline(lines, rest);
        EXPECT_NE(verdict, "BAD") << name << rest;
        completed += verdict == "ok";
        outOfMemory += verdict == "oom";
    }
    EXPECT_GT(completed + outOfMemory, std::size(kLimitedButtons)) << report;
    // The text is big enough that some clicks cannot get their memory, and small enough that
    // others can.
    EXPECT_GT(completed, 0u) << report;
    EXPECT_GT(outOfMemory, 0u) << report;
    std::cout << report;
}

}  // namespace

namespace {

// A saved text and a configuration that the user may not read: start-up says so for each, and
// never writes over them: the configuration is left alone for the run, and closing asks before
// the saved text is replaced (keeping it puts the window's text beside it).
TEST(UnreadableFiles, AreSaidAndNeverReplacedWithoutAYes)
{
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);  // the ordinary user may write the folder
    const fs::path text = dir.Path() / workspace::kTextFileName;
    const fs::path config = dir.Path() / workspace::kConfigFileName;
    TempDir::Write(text, "secret");
    TempDir::Write(config, "current_tab_index=2\r\n");
    fs::permissions(text, fs::perms::none);
    fs::permissions(config, fs::perms::none);

    const std::optional<std::string> outcome = AsOrdinaryUser([&] {
        const WorkingFolder inside(dir.Path());
        workspace::HeadlessWindow window;
        window.LoadConfiguration(u"1.0.0.5");
        window.OnTabSelChange(3);
        window.LoadWorkspaceText();
        window.ShowStartupNotices();
        std::string seen = "messages=" + std::to_string(window.m_dialogs.m_messages.size());
        if (window.m_dialogs.m_messages.size() == 1) {
            const std::string message = util::ToUtf8(window.m_dialogs.m_messages[0]);
            seen += message.find("OrviTools_Text.txt") != std::string::npos ? " text" : "";
            seen += message.find("__OrviTools_config__.cfg") != std::string::npos ? " config" : "";
            seen += message.find("权限不够") != std::string::npos ? " why" : "";
        }
        window.m_controls.edit = u"typed";
        // The file may not be overwritten (no write bit): keep it, put the text beside it.
        window.m_dialogs.m_choiceAnswers = {0};
        seen += window.SaveForClosing(workspace::CloseMode::AskUser) ? " closed" : " kept open";
        seen += " questions=" + std::to_string(window.m_dialogs.m_questions.size());
        return seen;
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, "messages=1 text config why closed questions=1");

    fs::permissions(text, fs::perms::owner_read);
    fs::permissions(config, fs::perms::owner_read);
    EXPECT_EQ(TempDir::Read(text), "secret");
    EXPECT_EQ(TempDir::Read(config), "current_tab_index=2\r\n");
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("OrviTools_Text.saved-", 0) == 0)
            beside.push_back(entry.path().string());
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(TempDir::Read(beside[0]), "typed");
}

}  // namespace

namespace {

// The search for a free name beside a file ends on every error lstat can give, with the reason:
// before, only "no such file" ended it, and closing spun for ever in a folder it could not search.
TEST(NamesBeside, SearchEndsWithTheReasonOnEveryError)
{
    TempDir dir;
    TempDir::Write(dir / "plain", "a file, not a folder");
    fs::create_directory_symlink("loop", dir / "loop");
    struct Row {
        const char* what;
        fs::path path;
        std::string reason;
    };
    const Row rows[] = {
        {"ENOTDIR: a file where a folder should be", dir / "plain" / "OrviTools_Text.txt",
         std::generic_category().message(ENOTDIR)},
        {"ENAMETOOLONG", dir / (std::string(300, 'n') + ".txt"), std::generic_category().message(ENAMETOOLONG)},
        {"ELOOP: a link to itself on the way", dir / "loop" / "OrviTools_Text.txt",
         std::generic_category().message(ELOOP)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        const std::string name =
            WithoutHanging([&] { return util::FreeNameBeside(row.path.string(), "saved", &error); }, dir / "no-fifo");
        EXPECT_EQ(name, "");
        EXPECT_EQ(error, row.reason);
        std::string written;
        EXPECT_FALSE(util::WriteNewFileBeside(written, row.path.string(), "saved", "text", &error));
        EXPECT_EQ(error, row.reason);
    }
}

// A working folder the window can no longer search (its mode set to 000 while the window runs):
// closing without questions ends at once and says why, in the window's language; with questions
// it asks once. Before, the search for a name beside the file never ended.
TEST(NamesBeside, ClosingInAFolderThatCannotBeSearchedEnds)
{
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path folder = dir.Path() / "work";
    fs::create_directory(folder);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    }
    const std::optional<std::string> outcome = AsOrdinaryUser([&] {
        ::alarm(20);  // a search that never ends kills the child, and the test fails instead of hanging
        const WorkingFolder inside(folder);
        workspace::HeadlessWindow window;
        window.LoadWorkspaceText();
        window.m_controls.edit = u"typed";
        if (::chmod(".", 0) != 0)
            return std::string("chmod failed");
        std::string failure;
        const bool closed = window.SaveForClosing(workspace::CloseMode::NoQuestions, &failure);
        window.m_dialogs.m_yesNoAnswers = {false};
        const bool asked = !window.SaveForClosing(workspace::CloseMode::AskUser);
        ::chmod(".", 0700);
        return std::string(closed ? "closed" : "failed") + (asked ? " asked " : " not asked ") +
               std::to_string(window.m_dialogs.m_questions.size()) + " " + failure;
    });
    fs::permissions(folder, fs::perms::owner_all);
    if (!outcome)
        GTEST_SKIP() << "running as root and cannot become an ordinary user";
    EXPECT_EQ(outcome->rfind("failed asked 1 ", 0), 0u) << *outcome;
    EXPECT_NE(outcome->find("权限不够"), std::string::npos) << *outcome;
}

// A replaced file keeps its owner, group and mode (set-user-ID included, since its owner stays),
// as sed -i keeps them; a writer who cannot give the new file the old owner (anyone but root, for
// another user's file) leaves it untouched. A file with other names says that they keep the old
// content. Rows that need root (giving files to another user) skip elsewhere.
struct OwnerCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool ordinaryWriter;  // written by "nobody" rather than by the test's own user
    bool written;
    std::size_t otherNames;
};

void PrintTo(const OwnerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReplacedFileOwner : public testing::TestWithParam<OwnerCase> {};

TEST_P(ReplacedFileOwner, IsKeptOrTheFileIsLeftAlone)
{
    const OwnerCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);  // nobody may write the folder
    const fs::path file = dir / "file.txt";
    TempDir::Write(file, "old");
    if (c.otherNames != 0)
        fs::create_hard_link(file, dir / "other-name.txt");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

    const auto write = [&] {
        util::AtomicFile atomic(file.string());
        const bool written = atomic.Open() && atomic.Write("new") && atomic.Commit();
        return std::string(written ? "1" : "0") + std::to_string(atomic.OtherNames()) + atomic.Error();
    };
    const std::optional<std::string> outcome = c.ordinaryWriter ? AsOrdinaryUser(write) : write();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->front() == '1', c.written) << *outcome;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(TempDir::Read(file), c.written ? "new" : "old");
    if (c.written) {
        EXPECT_EQ(outcome->at(1) - '0', static_cast<int>(c.otherNames));
    } else {
        EXPECT_NE(outcome->find("Cannot keep the file's owner and group"), std::string::npos) << *outcome;
    }
    if (c.otherNames != 0) {
        EXPECT_EQ(TempDir::Read(dir / "other-name.txt"), "old");
    }
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u + c.otherNames);
}

const OwnerCase kOwnerCases[] = {
    {"AnotherUsersFileStaysTheirs", kNobody, kNobody, 0640, false, true, 0},
    {"SetUserIdFileKeepsItsOwnerAndItsBits", kNobody, kNobody, 04755, false, true, 0},
    {"SetGroupIdFileKeepsItsGroupAndItsBits", 0, kNobody, 02755, false, true, 0},
    {"OrdinaryUserCannotKeepRootsOwnershipAndLeavesTheFile", 0, 0, 0666, true, false, 0},
    {"HardLinkedFileIsReplacedAndTheSplitSaid", kNobody, kNobody, 0644, false, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Owners, ReplacedFileOwner, testing::ValuesIn(kOwnerCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
