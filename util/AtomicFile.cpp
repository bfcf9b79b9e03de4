#include "util/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace util {
namespace {

// The process's file-creation mask, read without changing it (umask() can only set it, which
// would race with other threads creating files).
mode_t CurrentUmask() {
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

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here no longer endangers the file's content.
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
}

bool AtomicFile::Fail(int errorNumber) {
    m_error = std::generic_category().message(errorNumber);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    return false;
}

bool AtomicFile::Open() {
    if (m_fd >= 0 || m_committed) {
        return Fail(EBUSY);
    }
    m_error.clear();
    struct stat info {};
    const bool exists = ::stat(m_target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or FIFO cannot be replaced by renaming: write to it directly.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return m_fd >= 0 || Fail(errno);
    }
    if (exists) {
        // Through a symbolic link, replace the file it names, not the link.
        if (char* resolved = ::realpath(m_target.c_str(), nullptr)) {
            m_target = resolved;
            std::free(resolved);
        }
    }
    m_temporary = m_target + ".tmp-XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear();
        return Fail(error);
    }
    // mkstemp creates the file private (0600); give it the mode the target has, or would get.
    const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(m_fd, mode) != 0) {
        return Fail(errno);
    }
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (m_fd < 0) {
        return Fail(EBADF);
    }
    return WriteAll(m_fd, bytes) || Fail(errno);
}

bool AtomicFile::Commit() {
    if (m_fd < 0) {
        return Fail(EBADF);
    }
    // fsync reports write-back errors (a full disk on NFS, ...); devices may not support it.
    if (::fsync(m_fd) != 0 && (!m_temporary.empty() || (errno != EINVAL && errno != EROFS))) {
        return Fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        return Fail(errno);
    }
    if (!m_temporary.empty()) {
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            return Fail(errno);
        }
        m_temporary.clear();
        SyncFolderOf(m_target);
    }
    m_committed = true;
    return true;
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error) {
    AtomicFile file(target);
    if (file.Open() && file.Write(bytes) && file.Commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = file.Error();
    }
    return false;
}

}  // namespace util
