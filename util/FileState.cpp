/*
 * Reads a regular file into memory with a snapshot of its stat data and content hash, compares
 * such a snapshot with the disk later, and puts files and folders under names without replacing
 * what is there. A snapshot from ReadRegularFile or SnapshotAfterWrite goes to ChangedSince before
 * the path is written over. KeepCopyBeside chains the read, the name search and the exclusive
 * create. Nothing is remembered between calls, and a name found free may be taken a moment later,
 * so the create or rename itself must refuse an existing name.
 */
#include "util/FileState.h"

#include "util/FileDescriptor.h"
#include "util/LoopProgress.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

namespace util {
namespace {

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::uint64_t HashBytes(std::string_view bytes)
{
    // std::hash promises equal results only within one run of the program, so a contentHash must
    // not be stored and compared in a later run.
    return std::hash<std::string_view>{}(bytes);
}

FileSnapshot SnapshotOf(const struct stat& info)
{
    FileSnapshot snapshot;
    snapshot.kind = S_ISREG(info.st_mode) ? FileSnapshot::Kind::Regular : FileSnapshot::Kind::NotRegular;
    snapshot.device = info.st_dev;
    snapshot.inode = info.st_ino;
    snapshot.size = info.st_size;
    snapshot.modified = info.st_mtim;
    snapshot.changed = info.st_ctim;
    snapshot.names = info.st_nlink;
    return snapshot;
}

// Reads what is left of fd; false with errno set on a read error.
bool ReadRest(int fd, std::string& content, std::size_t expected)
{
    // A piece at a time, so that a big file reports its progress and can be cancelled (the
    // exception takes content with it).
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    LoopProgress progress(expected);
    // The spare byte lets the end be seen without growing: for 10 expected bytes the buffer is 11,
    // the first read can fill 10, and the next asks for 1 and gets 0. It also keeps the size above
    // zero for an empty file, where doubling would stay at 0 and a zero-length read would pass for
    // the end.
    content.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        progress.At(used);
        if (used == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(fd, content.data() + used, std::min(kPiece, content.size() - used));
        if (got > 0) {
            used += static_cast<std::size_t>(got);
        } else if (got == 0) {
            content.resize(used);
            progress.Finish();
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

std::string TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

bool FileSnapshot::SameStat(const FileSnapshot& other) const
{
    if (kind != other.kind)
        return false;
    // Two missing paths, or two that are not regular, count as the same without a look at inode or
    // times. The link count and the hash take no part in the comparison.
    if (kind != Kind::Regular)
        return true;
    return device == other.device && inode == other.inode && size == other.size && SameTime(modified, other.modified) &&
           SameTime(changed, other.changed);
}

std::string DescribeKind(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

FileRead ReadRegularFile(const std::string& path, Links links)
{
    FileRead result;
    struct stat info {};
    const bool follow = links == Links::Follow;
    // With Refuse, lstat reports the link itself, which the regular-file test below then turns
    // away. With Follow, a link whose target is gone gives ENOENT and so counts as Missing.
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            result.status = FileRead::Status::Missing;
        } else {
            result.status = FileRead::Status::Unreadable;
            result.snapshot.kind = FileSnapshot::Kind::Unreadable;
            result.reason = ErrorText(error);
        }
        return result;
    }
    // Only a regular file is opened: opening a FIFO would wait for a writer, a device may act.
    if (!S_ISREG(info.st_mode)) {
        result.status = FileRead::Status::NotRegular;
        result.snapshot = SnapshotOf(info);
        result.reason = DescribeKind(info.st_mode);
        return result;
    }
    // Non-blocking all the same, in case the name is replaced by a FIFO between stat and open;
    // and not through a link put there meanwhile when links are refused (ELOOP).
    const int noFollow = follow ? 0 : O_NOFOLLOW;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    // The second stat goes through the descriptor and overwrites info, so the kind, size and
    // snapshot below belong to the file actually opened, even if the name was given to another one
    // since the first stat.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
        const int error = errno;
        if (error == ELOOP && !follow) {
            result.status = FileRead::Status::NotRegular;
            result.snapshot.kind = FileSnapshot::Kind::NotRegular;
            result.reason = DescribeKind(S_IFLNK);
            return result;
        }
        result.status = FileRead::Status::Unreadable;
        result.snapshot.kind = FileSnapshot::Kind::Unreadable;
        result.reason = ErrorText(error);
        return result;
    }
    result.snapshot = SnapshotOf(info);
    if (!S_ISREG(info.st_mode)) {
        result.status = FileRead::Status::NotRegular;
        result.reason = DescribeKind(info.st_mode);
        return result;
    }
    if (!ReadRest(file.Get(), result.bytes, static_cast<std::size_t>(info.st_size))) {
        result.status = FileRead::Status::Unreadable;
        result.snapshot.kind = FileSnapshot::Kind::Unreadable;
        // The text is made while errno still holds the failed read's error. The partial bytes are
        // dropped afterwards, so a caller never sees half a file.
        result.reason = ErrorText(errno);
        result.bytes.clear();
        return result;
    }
    result.status = FileRead::Status::Read;
    result.snapshot.contentHash = HashBytes(result.bytes);
    return result;
}

FileSnapshot SnapshotAfterWrite(const std::string& path, std::string_view bytes)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return FileSnapshot{};
    FileSnapshot snapshot = SnapshotOf(info);
    snapshot.contentHash = HashBytes(bytes);
    return snapshot;
}

bool ChangedSince(const std::string& path, const FileSnapshot& before)
{
    struct stat info {};
    FileSnapshot now;
    // ENOENT leaves now at its default kind, Missing. Another error makes it Unreadable, which
    // counts as a change unless before was Unreadable too.
    if (::lstat(path.c_str(), &info) == 0)
        now = SnapshotOf(info);
    else if (errno != ENOENT)
        now.kind = FileSnapshot::Kind::Unreadable;
    // A file removed meanwhile holds nothing that writing could lose.
    if (now.kind == FileSnapshot::Kind::Missing || now.SameStat(before))
        return false;
    // For example, a regular file where before found nothing is a change, and no bytes need to be
    // read to know it.
    if (now.kind != FileSnapshot::Kind::Regular || before.kind != FileSnapshot::Kind::Regular)
        return true;
    // Touched or rewritten: changed only if the bytes differ.
    const FileRead read = ReadRegularFile(path, Links::Refuse);
    // A file saved again with the same bytes has new times but an equal hash, so it is unchanged.
    // If the read does not succeed, the answer is true, which keeps the caller from assuming its
    // bytes are still there.
    return read.status != FileRead::Status::Read || read.snapshot.contentHash != before.contentHash;
}

std::string FreeNameBeside(const std::string& path, const std::string& tag, std::string* error)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // The dot must lie inside the name and not start it. In "/a/notes.txt" the name starts at 3
    // and the dot is at 8, so ".txt" is the extension. In "/a.b/notes" the dot at 2 belongs to the
    // folder, and in "/a/.profile" it is at 3, the start, so both get the tag at the very end.
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    const std::string stem = path.substr(0, dot) + "." + tag + "-" + TimeStamp();
    const std::string extension = path.substr(dot);
    for (int number = 1; number <= kNamesBeside; ++number) {
        std::string name = number == 1 ? stem + extension : stem + "-" + std::to_string(number) + extension;
        struct stat info {};
        // lstat makes a link with no target count as taken too.
        if (::lstat(name.c_str(), &info) == 0)
            continue;  // taken
        if (errno == ENOENT)
            return name;
        if (error)
            *error = ErrorText(errno);
        return {};
    }
    if (error)
        *error = ErrorText(EEXIST);
    return {};
}

bool WriteNewFileBeside(std::string& name, const std::string& path, const std::string& tag, std::string_view bytes,
                        std::string* error)
{
    if (name.empty()) {
        name = FreeNameBeside(path, tag, error);  // a caller that found no name says why
        if (name.empty())
            return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL makes the existence check and the creation one step, and it refuses a symbolic
        // link at name as well. Losing the name to another program gives EEXIST and a new search,
        // at most 100 times.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                name = FreeNameBeside(path, tag, error);
                if (name.empty())
                    return false;
                continue;
            }
            if (error)
                *error = ErrorText(errno);
            return false;
        }
        // failure keeps the first error: fsync runs only after a complete write, close runs in
        // every case, and its error counts only if nothing failed earlier. Saving it also protects
        // the reason from the unlink below, which may change errno.
        int failure = WriteAll(fd, bytes) ? 0 : errno;
        if (failure == 0 && ::fsync(fd) != 0)
            failure = errno;
        if (::close(fd) != 0 && failure == 0)
            failure = errno;
        if (failure == 0)
            return true;
        ::unlink(name.c_str());
        if (error)
            *error = ErrorText(failure);
        return false;
    }
    if (error)
        *error = ErrorText(EEXIST);
    return false;
}

bool KeepCopyBeside(const std::string& path, const std::string& tag, std::string& name, std::string* error)
{
    const FileRead file = ReadRegularFile(path);
    // name is left as it came in, so a caller that passes it empty can tell that no copy was made.
    if (file.status == FileRead::Status::Missing)
        return true;
    if (file.status != FileRead::Status::Read) {
        if (error)
            *error = file.reason;
        return false;
    }
    name = FreeNameBeside(path, tag, error);
    // The test for an empty name stops here with the reason already set; WriteNewFileBeside would
    // otherwise search a second time.
    return !name.empty() && WriteNewFileBeside(name, path, tag, file.bytes, error);
}

bool SameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // Inode numbers are unique only within a device, so both must match. If either path cannot be
    // examined the answer is false, even when the two strings are equal.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::error_code MakePrivateFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return {};
    // Parents come first: for "/a/b/c" with only "/a" present, the calls go up to "/a", then make
    // "b" and then "c". The root is its own parent, so the comparison ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (const std::error_code parentError = MakePrivateFolders(folder.parent_path()))
            return parentError;
    // EEXIST is no failure yet, since another process may have made the folder meanwhile; the
    // check after it decides whether what exists is a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {errno, std::generic_category()};
    if (!std::filesystem::is_directory(folder, error))
        return error ? error : std::make_error_code(std::errc::not_a_directory);
    return {};
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
        // A file system without the flag: a hard link cannot replace anything either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        failure = errno;
    }
    if (error)
        *error = ErrorText(failure);
    return false;
}

}  // namespace util
