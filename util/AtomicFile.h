#pragma once
// Writing a file so that a crash or a full disk part way never leaves it truncated: the bytes go
// to a temporary file beside the target, which is flushed to disk and renamed over the target
// only when complete. A target that exists but is no regular file (a device such as /dev/full,
// a FIFO) cannot be replaced by renaming: it is written in place, and its write errors reported.
// The temporary file gets the target's permission bits, or 0666 less the umask for a new file.

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

class AtomicFile {
public:
    // target: the file's path as bytes for the file system (UTF-8 on Linux).
    explicit AtomicFile(std::string target);
    ~AtomicFile();  // removes the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, syncs and renames the temporary file over the target.
    bool Commit();
    // Why the last step failed, as the system says it ("Permission denied", ...).
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int errorNumber);

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    std::string m_error;
};

// Replaces the file's content with bytes through an AtomicFile; on failure returns false and
// puts the reason into *error when given.
bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error = nullptr);

}  // namespace util
