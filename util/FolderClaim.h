#pragma once
// Marks a folder as in use by this window for as long as the object lives, so that a second
// window started in the same folder learns that the first one is there. The mark is an abstract
// Unix socket named after the folder's device and inode number: no file is created in the
// folder, and the mark disappears with the process however it ends.

#include <string>

namespace util {

class FolderClaim {
public:
    explicit FolderClaim(const std::string& folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    // True when another window (in this process or another) held the folder already.
    bool HeldElsewhere() const { return m_heldElsewhere; }

private:
    int m_socket = -1;
    bool m_heldElsewhere = false;
};

}  // namespace util
