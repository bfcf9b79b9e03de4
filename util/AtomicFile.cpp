#include "util/AtomicFile.h"
#include "util/FileDescriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace util {
namespace {

// The process's file-creation mask, read without changing it (umask() can only set it, which
// would race with other threads creating files).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; a failure here no longer endangers the file's content.
void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Through a symbolic link, the file it names: that file is replaced, not the link, and its
// temporary files lie beside it.
std::string ResolvedTarget(const std::string& target)
{
    std::string resolved = target;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    return resolved;
}

// Why a file of this type cannot be replaced by a new file: the system has no word for it.
std::string WhyNotReplaceable(mode_t type)
{
    if (S_ISLNK(type)) {
        return "Is a symbolic link";
    }
    if (S_ISFIFO(type)) {
        return "Is a FIFO (named pipe)";
    }
    if (S_ISSOCK(type)) {
        return "Is a socket";
    }
    if (S_ISDIR(type)) {
        return std::generic_category().message(EISDIR);
    }
    return "Is a device";
}

bool IsDevice(mode_t type)
{
    return S_ISCHR(type) || S_ISBLK(type);
}

// The name mkstemp gives: prefix and six letters or digits.
bool IsTemporaryName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

AtomicFile::AtomicFile(std::string target, Target kind) : m_target(std::move(target)), m_kind(kind)
{}

AtomicFile::~AtomicFile()
{
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool AtomicFile::Fail(int errorNumber)
{
    return Fail(std::generic_category().message(errorNumber));
}

bool AtomicFile::Fail(std::string reason)
{
    m_error = std::move(reason);
    // The temporary file goes while it is still locked, so no clean-up can meet it half gone.
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return false;
}

bool AtomicFile::Open()
{
    if (m_fd >= 0 || m_committed) {
        return Fail(EBUSY);
    }
    m_error.clear();
    struct stat info {};
    const bool followLinks = m_kind == Target::FollowLinks;
    const bool exists = (followLinks ? ::stat(m_target.c_str(), &info) : ::lstat(m_target.c_str(), &info)) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        if (followLinks && IsDevice(info.st_mode)) {
            return OpenInPlace();
        }
        return Fail(WhyNotReplaceable(info.st_mode));
    }
    if (exists && m_kind == Target::OwnFile && info.st_nlink > 1) {
        return Fail("Has other names (hard links)");
    }
    if (exists) {
        // The rename would replace a file the user protected; editors refuse it too, also for
        // root, when the file has no write bit at all.
        if ((info.st_mode & 0222) == 0) {
            return Fail(EACCES);
        }
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
            return Fail(errno);
        }
        if (followLinks) {
            m_target = ResolvedTarget(m_target);
        }
        m_otherNames = info.st_nlink > 1 ? static_cast<std::size_t>(info.st_nlink - 1) : 0;
    }
    if (m_requireUnchanged && !StillUnchanged()) {
        return false;
    }
    // mkstemp creates the file private (0600) and the writer's: give it the owner and mode the
    // target has, or the mode a new file would get.
    return CreateTemporary(exists ? (info.st_mode & 07777) : (0666 & ~CurrentUmask()), exists ? &info : nullptr);
}

void AtomicFile::RequireUnchanged(const struct stat& original)
{
    m_requireUnchanged = true;
    m_device = original.st_dev;
    m_inode = original.st_ino;
    m_size = original.st_size;
    m_modified = original.st_mtim;
}

bool AtomicFile::StillUnchanged()
{
    struct stat now {};
    if (::stat(m_target.c_str(), &now) != 0) {
        return Fail("Removed by another program while it was worked on");
    }
    if (now.st_dev != m_device || now.st_ino != m_inode) {
        return Fail("Replaced by another program while it was worked on");
    }
    if (now.st_size != m_size || now.st_mtim.tv_sec != m_modified.tv_sec || now.st_mtim.tv_nsec != m_modified.tv_nsec) {
        return Fail("Changed by another program while it was worked on");
    }
    return true;
}

bool AtomicFile::OpenInPlace()
{
    // Non-blocking, so that a FIFO put in the device's place meanwhile fails at once (no reader)
    // instead of waiting for one; it is refused below when it has a reader.
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        return Fail(errno);
    }
    struct stat opened {};
    if (::fstat(m_fd, &opened) != 0) {
        return Fail(errno);
    }
    if (!IsDevice(opened.st_mode)) {
        return Fail(WhyNotReplaceable(opened.st_mode));
    }
    // Writes then behave as on any file: they complete or fail, and never stop half way.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Fail(errno);
    }
    return true;
}

bool AtomicFile::CreateTemporary(mode_t mode, const struct stat* owner)
{
    // A clean-up in another window may remove the new file between its creation and the lock
    // (it cannot tell it from a leftover then); a file so removed is left for a new one.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_temporary = m_target + ".tmp-XXXXXX";
        m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            m_temporary.clear();
            return Fail(error);
        }
        int locked;
        do {
            locked = ::flock(m_fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // Without locks (some network file systems) the save goes on unlocked; the clean-up,
        // unable to lock either, then leaves every temporary file alone.
        struct stat created {};
        if (::fstat(m_fd, &created) != 0) {
            return Fail(errno);
        }
        if (locked != 0 || created.st_nlink > 0) {
            // The owner first: a change of owner clears the set-user-ID and set-group-ID bits,
            // which the mode then gives back only because the owner is the file's own again.
            if (owner != nullptr && (created.st_uid != owner->st_uid || created.st_gid != owner->st_gid) &&
                ::fchown(m_fd, owner->st_uid, owner->st_gid) != 0) {
                return Fail("Cannot keep the file's owner and group (" + std::generic_category().message(errno) + ")");
            }
            if (::fchmod(m_fd, mode) != 0) {
                return Fail(errno);
            }
            return true;
        }
        ::close(m_fd);
        m_fd = -1;
        m_temporary.clear();
    }
    return Fail(EAGAIN);
}

bool AtomicFile::Write(std::string_view bytes)
{
    if (m_fd < 0) {
        return Fail(EBADF);
    }
    return WriteAll(m_fd, bytes) || Fail(errno);
}

bool AtomicFile::Commit()
{
    if (m_fd < 0) {
        return Fail(EBADF);
    }
    // fsync reports write-back errors (a full disk on NFS, ...); devices may not support it.
    if (::fsync(m_fd) != 0 && (!m_temporary.empty() || (errno != EINVAL && errno != EROFS))) {
        return Fail(errno);
    }
    // The temporary file is renamed while still open, so its lock holds until it has its final
    // name.
    if (m_requireUnchanged && !m_temporary.empty() && !StillUnchanged()) {
        return false;
    }
    if (!m_temporary.empty()) {
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            return Fail(errno);
        }
        m_temporary.clear();
        SyncFolderOf(m_target);
    }
    m_committed = true;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        return Fail(errno);
    }
    return true;
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error, AtomicFile::Target kind)
{
    AtomicFile file(target, kind);
    if (file.Open() && file.Write(bytes) && file.Commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = file.Error();
    }
    return false;
}

std::size_t RemoveLeftoverTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!IsTemporaryName(name, prefix)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        // Opened only to be locked: never through a link, never waiting on a FIFO.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0) {
            fd = ::open(path.c_str(), O_WRONLY | kFlags);
        }
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // A save that still runs holds the lock; a killed save's lock went with its process.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace util
