#pragma once
// Writing a file so that a crash or a full disk part way never leaves it truncated: the bytes go
// to a temporary file beside the target, which is flushed to disk and renamed over the target
// only when complete. A target that exists but is no regular file cannot be replaced by
// renaming: a character device (such as /dev/full) is written in place and its write errors
// reported; a FIFO or a socket is refused, since writing to one would wait for a reader. A target
// without write permission (or with none of its write bits set, even for root, as editors treat
// it) is refused rather than replaced. The temporary file gets the target's owner, group and
// permission bits (set-user-ID and set-group-ID included, since the owner stays), as sed -i does,
// or 0666 less the umask for a new file; a target whose owner or group cannot be kept (another
// user's file, for anyone but root) is refused, untouched, rather than given to the writer.
//
// While the temporary file is written it is locked (flock), so that RemoveLeftoverTemporaries can
// tell a save in progress from the remains of a save that was killed.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace util {

class AtomicFile {
public:
    enum class Target {
        // Through a symbolic link the file it names is replaced; devices are written in place.
        FollowLinks,
        // Only a regular file (or none yet) may stand at the target's name: a symbolic link, a
        // device, a FIFO, a socket or a folder there is refused and left alone.
        RegularFileOnly,
        // The program's own file: as RegularFileOnly, and a file that has other names (hard
        // links) is refused too. Replacing it would split it from its other names; writing it in
        // place could not be atomic, and would change a file known under names the program does
        // not own.
        OwnFile,
    };

    // target: the file's path as bytes for the file system (UTF-8 on Linux).
    explicit AtomicFile(std::string target, Target kind = Target::FollowLinks);
    ~AtomicFile();  // removes the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // The target must still be the file described (device, inode, size, modification time) when
    // the temporary file replaces it: Commit refuses a file that another program replaced,
    // removed or changed meanwhile. Before Open.
    void RequireUnchanged(const struct stat& original);
    // Flushes, syncs and renames the temporary file over the target.
    bool Commit();
    // After Open: how many other names (hard links) the replaced file has. Replacing it splits
    // them from it (they keep the old content); the caller says so.
    std::size_t OtherNames() const { return m_otherNames; }
    // Why the last step failed, as the system says it ("Permission denied", ...), or a short
    // reason of ours where the system has none ("Is a symbolic link").
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int errorNumber);
    bool Fail(std::string reason);
    bool OpenInPlace();
    // The temporary file beside the target, owned as owner says (nullptr: a new file) with mode.
    bool CreateTemporary(mode_t mode, const struct stat* owner);
    bool StillUnchanged();

    std::string m_target;
    Target m_kind;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    std::string m_error;
    std::size_t m_otherNames = 0;
    bool m_requireUnchanged = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
    timespec m_modified{};
};

// Replaces the file's content with bytes through an AtomicFile; on failure returns false and
// puts the reason into *error when given.
bool WriteFileAtomically(const std::string& target, std::string_view bytes, std::string* error = nullptr,
                         AtomicFile::Target kind = AtomicFile::Target::FollowLinks);

// Removes the temporary files that saves of target through an AtomicFile left behind when they
// were killed ("<target>.tmp-XXXXXX"), in the folder target's name is in: a symbolic link at
// target is not followed to another folder, and a link or anything else that is no regular file
// under such a name is left alone. A temporary file that a running save holds locked is kept.
// Returns how many were removed.
std::size_t RemoveLeftoverTemporaries(const std::string& target);

}  // namespace util
