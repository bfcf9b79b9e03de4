#include "util/Version.h"

#include "util/IcuConverter.h"
#include "util/Utf.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace util {
namespace {

// Linux executables carry no version resource, so every program that links this library holds
// its version in its read-only data as this marker: the prefix up to ':' and then four numbers.
// The scanner below searches for the prefix through this same array, so it adds no second
// marker (with some other text after it) to the program's image.
[[gnu::used]] const char kVersionMarker[] = "\x01ORVITOOLS-FILE-VERSION:" ORVITOOLS_VERSION_STRING;

std::string_view MarkerPrefix()
{
    const std::string_view marker(kVersionMarker);
    return marker.substr(0, marker.find(':') + 1);
}

// The longest version text that can follow the prefix: four 16-bit numbers, three dots and
// the NUL that ends the marker.
constexpr std::size_t kLongestVersion = 4 * 5 + 3 + 1;

// The four dot-joined numbers at the start of text, each 0 to 65535 as in a Windows file
// version, ended by a NUL; the empty string otherwise.
std::u16string ParseVersion(std::string_view text)
{
    std::u16string version;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return {};
            }
            version += u'.';
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 5) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            version += static_cast<char16_t>(text[pos]);
            ++pos;
        }
        if (pos == start || value > 0xFFFF) {
            return {};
        }
    }
    return pos < text.size() && text[pos] == '\0' ? version : std::u16string();
}

}  // namespace

std::u16string GetModulePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);  // possibly cut short: try again with more room
    }
    if (auto decoded = FromUtf8(path)) {
        return std::move(*decoded);
    }
    return IcuDecode("UTF-8", path, InvalidBytes::Replace).value_or(std::u16string());
}

std::u16string GetFileVersionString(const std::u16string& path)
{
    const std::string fileName = ToUtf8(std::u16string_view(path).substr(0, path.find(u'\0')));
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    constexpr std::size_t kChunk = 1 << 20;
    // A marker must be whole in the window to be read, so each round keeps the tail that could
    // begin a marker cut by the chunk's end.
    const std::string_view prefix = MarkerPrefix();
    const std::size_t keep = prefix.size() + kLongestVersion - 1;
    const std::boyer_moore_horspool_searcher searcher(prefix.begin(), prefix.end());
    std::vector<char> window;
    std::u16string version;
    for (bool atEnd = false; !atEnd && version.empty();) {
        const std::size_t kept = window.size();
        window.resize(kept + kChunk);
        ssize_t got;
        do {
            got = ::read(fd, window.data() + kept, kChunk);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            break;  // a read error: no version
        }
        atEnd = got == 0;
        window.resize(kept + static_cast<std::size_t>(got));

        // Examine every marker whose version text lies wholly in the window (or that the end
        // of the file cuts); later ones wait in the kept tail for the next round.
        const std::size_t examineEnd = atEnd ? window.size() : window.size() - std::min(window.size(), keep);
        for (auto it = window.begin(); version.empty();) {
            it = std::search(it, window.end(), searcher);
            if (it == window.end() || static_cast<std::size_t>(it - window.begin()) >= examineEnd) {
                break;
            }
            const std::size_t after = static_cast<std::size_t>(it - window.begin()) + prefix.size();
            version = ParseVersion(std::string_view(window.data() + after, window.size() - after));
            ++it;
        }
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(examineEnd));
    }
    ::close(fd);
    return version;
}

}  // namespace util
