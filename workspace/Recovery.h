#pragma once
// Recovery copies of the workspace text. While a window runs, its text is copied every few
// seconds to a file of its own in the user's state folder, so that a crash, a kill or a lost
// display loses at most the last seconds of work. The copy is removed when the window closes
// normally; at the next start in the same working folder, a copy that no running window owns
// is offered back.
//
// Files, in the folder that RecoveryFolder names for a working folder:
//   window-PID-TAG.lock      held locked (flock) by its window for the window's whole life
//   window-PID-TAG.recovery  the copy: a header of key=value lines, an empty line, the text
// The lock is what tells a running window's copy from one left by a window that is gone: the
// system releases it however the process ends, and a process number is never trusted alone.
// Whoever offers a copy holds its lock meanwhile, so no second window offers it at the same
// time, and a crash during the question leaves it for the next start.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/FileDescriptor.h"
#include "util/LocaleText.h"

namespace workspace {

// stateFolder/recovery/NAME-HASH: NAME is the working folder's last part (for people looking
// into the folder), HASH the first 16 hexadecimal digits of the MD5 of its canonical path.
std::filesystem::path RecoveryFolder(const std::filesystem::path& stateFolder,
                                     const std::filesystem::path& workingFolder);

// What a copy says about itself besides its text.
struct RecoveryInfo {
    std::string workingFolder;                                      // canonical path of the folder the window ran in
    std::string savedText;                                          // the saved-text file's name there
    util::FileEncoding encoding = util::FileEncoding::UserCodeset;  // the saved text's encoding
    std::int64_t pid = 0;                                           // the window's process
    std::int64_t writtenAtMs = 0;                                   // Unix time in milliseconds
};

// The bytes of a copy: the header, an empty line, then the text in UTF-16 LE, given in pieces.
std::string RecoveryHeader(const RecoveryInfo& info, std::size_t units);

// One window's copies. The constructor creates the folder (private to the user) and takes the
// window's lock; Write replaces the copy atomically; Remove deletes it at a normal close.
class RecoveryWriter {
public:
    explicit RecoveryWriter(const std::filesystem::path& folder);
    // Lets go of the lock; a copy still there stays for the next start, else the lock file and an
    // empty folder are removed.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // False when the folder or the lock could not be made; Error says why.
    bool Ready() const { return m_lock >= 0; }
    const std::string& Error() const { return m_error; }
    const std::string& CopyPath() const { return m_copyPath; }

    // The text as pieces in order (a copy taken off the window's text). False with the reason.
    bool Write(const RecoveryInfo& info, const std::vector<std::u16string>& pieces, std::string* error = nullptr);
    // Deletes the copy; the window then has nothing left to recover until the next Write.
    bool Remove(std::string* error = nullptr);

private:
    std::string m_lockPath;
    std::string m_copyPath;
    int m_lock = -1;
    std::string m_error;
};

// A copy left by a window that is gone, found at start and held (its lock taken) until it is
// dealt with or this object ends.
class LeftCopy {
public:
    // Unclaimable: its lock cannot be taken, though no window holds it (the lock's name is a
    // folder, a link, a file this user may not open): it is said, and left as it is.
    enum class Status { Read, Unreadable, Unclaimable };

    // lock: the open lock file, held; -1 for none.
    LeftCopy(std::string copyPath, std::string lockPath, int lock);

    Status status = Status::Unreadable;
    std::string problem;  // Unreadable, Unclaimable: why
    RecoveryInfo info;
    std::u16string text;
    // Left by a window of another working folder, which no longer exists (renamed or removed
    // after the crash): the question names that folder.
    bool otherFolder = false;

    const std::string& Path() const { return m_copyPath; }
    // The copy's answer is acted on: it is deleted (with its lock file), never offered again.
    bool Remove(std::string* error = nullptr);
    // An unreadable copy is kept under a name the search passes over ("...recovery.unreadable"),
    // so that it is said once and not lost; false with the reason.
    bool SetAside(std::string& newPath, std::string* error = nullptr);

private:
    void Release();

    std::string m_copyPath;
    std::string m_lockPath;
    std::unique_ptr<util::FileDescriptor> m_lock;
};

// Reads a copy's file (its header and text); status Unreadable with the reason when it is not a
// complete copy.
void ReadRecoveryCopy(LeftCopy& copy);
// Reads only a copy's header (status Read when it has one): what it says without its text.
void ReadRecoveryHeader(LeftCopy& copy);

// The copies in folder whose window is gone, read, each held until it ends; the newest first.
// Leftover temporary files of killed writes are removed, and lock files without a copy. A copy
// whose lock cannot be taken for another reason than a running window is Unclaimable.
std::vector<LeftCopy> ClaimLeftCopies(const std::filesystem::path& folder);

// The copies that windows of other working folders left in the folders beside folder (under the
// same stateFolder/recovery) when that working folder no longer exists: renamed or removed after
// the crash, its copies are under a name no start computes again, so every start offers them
// (otherFolder set). Copies of folders that exist are left to their own folder's start.
std::vector<LeftCopy> ClaimOrphanedCopies(const std::filesystem::path& folder);

// What start-up does with a copy it found, given the text the window loaded.
enum class RecoveryDecision {
    Offer,         // ask the user
    SameAsLoaded,  // the copy holds the text the window has anyway: removed without a word
    Unreadable,    // said, and set aside, never deleted
    CannotOffer,   // said, and left as it is (Unclaimable)
};
RecoveryDecision DecideRecovery(const LeftCopy& copy, std::u16string_view loadedText);

// When the next copy is written, in milliseconds of one steady clock: 2 s after the last change,
// or 10 s after the first change that no copy holds yet while changes go on (steady typing still
// gets a copy); and never sooner after the start of the previous copy than 1 s per 10 MB that
// copy wrote, so that a big text's copies keep the disk and a core busy a small part of the time.
struct RecoveryTiming {
    static constexpr std::int64_t kQuietMs = 2000;
    static constexpr std::int64_t kLongestMs = 10000;
    static constexpr std::int64_t kBytesPerGapMs = 10000;  // 10 MB per second
};
std::int64_t NextCopyDue(std::int64_t firstChange, std::int64_t lastChange, std::int64_t previousStart,
                         std::size_t previousBytes);

// Current Unix time in milliseconds.
std::int64_t NowMs();

}  // namespace workspace
