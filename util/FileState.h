#pragma once
// The program's own files as they stand on disk: reading one without ever blocking on a FIFO or
// a device, remembering what a name held so that a change made by another program is noticed,
// and putting bytes beside a file under a new name instead of over it.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>

namespace util {

// How a path that names a symbolic link is taken.
enum class Links {
    Follow,  // as the file it names (a file the user chose)
    // Never followed: the link itself is what the path holds, a file that is not regular and is
    // left alone (the program's own files, which a cloned folder may have planted as links).
    Refuse,
};

// What a path held when it was last looked at.
struct FileSnapshot {
    enum class Kind { Missing, Regular, NotRegular, Unreadable };
    Kind kind = Kind::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    nlink_t names = 1;              // Regular: how many names (hard links) the file has
    std::uint64_t contentHash = 0;  // Regular: a hash of the bytes it held

    // Same kind, and for a regular file the same inode, size and times: certainly unchanged.
    bool SameStat(const FileSnapshot& other) const;
};

struct FileRead {
    enum class Status { Missing, Read, NotRegular, Unreadable };
    Status status = Status::Missing;
    std::string bytes;      // Read: the whole content
    std::string reason;     // NotRegular, Unreadable: what it is or why it failed
    FileSnapshot snapshot;  // what the path held
};

// Reads a regular file whole (through a symbolic link unless links is Refuse). A FIFO, a device,
// a socket or a folder is never opened for reading, so nothing blocks and nothing is consumed: it
// is NotRegular. The read reports its progress to the work bound to the thread, and its cancel
// throws util::Cancelled.
FileRead ReadRegularFile(const std::string& path, Links links = Links::Follow);

// The program's own files from here on: a symbolic link at path is never followed.

// The snapshot of bytes just written to path (lstat after the write, hash of the bytes).
FileSnapshot SnapshotAfterWrite(const std::string& path, std::string_view bytes);

// True when path holds something other than what before describes: another kind of file (a
// symbolic link among them), or a regular file with other bytes (read and hashed only when its
// inode, size or times differ). A path that holds nothing now has not changed in that sense:
// writing it loses nothing.
bool ChangedSince(const std::string& path, const FileSnapshot& before);

// "a FIFO", "a folder", "a symbolic link", ... for a file that is no regular file.
std::string DescribeKind(mode_t mode);

// A name beside path that nothing uses yet: "OrviTools_Text.txt" with tag "saved" gives
// "OrviTools_Text.saved-20261216-043012.txt", then "...-2.txt" and on while those exist, up to
// kNamesBeside names. Empty, with the reason in *error, when the folder cannot be searched
// (no permission, not a folder, a name too long, an I/O error, a dropped network mount: anything
// but "no such file") or every name is taken: the search always ends.
inline constexpr int kNamesBeside = 1000;
std::string FreeNameBeside(const std::string& path, const std::string& tag, std::string* error = nullptr);

// Writes bytes, flushed to disk, to a new file named name, never replacing anything: when name
// exists meanwhile (or is empty), the next free name beside path with that tag is taken and name
// updated.
// False with the reason in *error (nothing is left behind).
bool WriteNewFileBeside(std::string& name, const std::string& path, const std::string& tag, std::string_view bytes,
                        std::string* error);

// Copies the bytes of the regular file at path to a new file beside it (FreeNameBeside with tag),
// before the file is written over: name is set to the copy's name. True when there was nothing to
// keep (no file at path); false with the reason in *error when the copy could not be made.
bool KeepCopyBeside(const std::string& path, const std::string& tag, std::string& name, std::string* error);

// Whether the two paths name the same file (device and inode, through symbolic links).
bool SameFile(const std::string& first, const std::string& second);

// Makes folder and its missing parents, each new one private to the user (mode 0700).
std::error_code MakePrivateFolders(const std::filesystem::path& folder);

// Renames from to to, failing instead of replacing a file that exists at to.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error);

}  // namespace util
