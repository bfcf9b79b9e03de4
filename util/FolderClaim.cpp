/*
 * Binding is the whole test: the kernel refuses a name already bound, and nothing ever listens or
 * connects.
 */
#include "util/FolderClaim.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace util {

FolderClaim::FolderClaim(const std::string& folder)
{
    struct stat info {};
    // On failure here or at socket(), no claim is held and HeldElsewhere() stays false.
    if (::stat(folder.c_str(), &info) != 0)
        return;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace.
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "orvitools/%u/%llu/%llu",
                                     static_cast<unsigned>(::getuid()), static_cast<unsigned long long>(info.st_dev),
                                     static_cast<unsigned long long>(info.st_ino));
    // Every byte counted here belongs to an abstract name, so the size stops at the text's end,
    // without snprintf's terminator.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(length));
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        // Read errno before close() can overwrite it; other bind errors don't count as held.
        m_heldElsewhere = errno == EADDRINUSE;
        ::close(m_socket);
        m_socket = -1;
    }
}

FolderClaim::~FolderClaim()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

}  // namespace util
