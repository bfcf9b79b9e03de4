#include "util/LocaleText.h"

#include "util/IcuConverter.h"
#include "util/Utf.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

std::string FindUserCodeset() {
    // A private locale object built from the environment, as setlocale(LC_ALL, "") would
    // choose it, without touching the process-wide locale.
    const locale_t userLocale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (userLocale == static_cast<locale_t>(0)) {
        return "UTF-8";
    }
    std::string codeset = ::nl_langinfo_l(CODESET, userLocale);
    ::freelocale(userLocale);
    if (codeset.empty()) {
        return "UTF-8";
    }
    // The plain "C" locale (glibc names its codeset ANSI_X3.4-1968) can only hold ASCII: a user
    // without LANG would see every other character of the saved text turned into "?". Read and
    // write UTF-8 there instead, which keeps ASCII files as they are.
    return codeset == "ANSI_X3.4-1968" ? "UTF-8" : codeset;
}

bool IsUtf8(const std::string& codeset) {
    return ::strcasecmp(codeset.c_str(), "UTF-8") == 0 || ::strcasecmp(codeset.c_str(), "UTF8") == 0;
}

}  // namespace

std::string UserCodeset() {
    static const std::string codeset = FindUserCodeset();
    return codeset;
}

std::string EncodeForUser(std::u16string_view text) {
    static const std::string codeset = UserCodeset();
    if (!IsUtf8(codeset)) {
        if (auto encoded = IcuEncode(codeset.c_str(), text)) {
            return std::move(*encoded);
        }
    }
    return ToUtf8(text);  // UTF-8, or a codeset that ICU does not know
}

std::u16string DecodeFromUser(std::string_view bytes) {
    static const std::string codeset = UserCodeset();
    if (!IsUtf8(codeset)) {
        if (auto decoded = IcuDecode(codeset.c_str(), bytes, InvalidBytes::Replace)) {
            return std::move(*decoded);
        }
    }
    if (auto decoded = FromUtf8(bytes)) {
        return std::move(*decoded);  // the common case, on the fast path
    }
    return IcuDecode("UTF-8", bytes, InvalidBytes::Replace).value_or(std::u16string());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Read straight into the result; a regular file's size is known, so one round usually does.
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string content(regular ? static_cast<std::size_t>(info.st_size) + 1 : 65536, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            content.resize(content.size() * 2);
        }
        const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
        if (got > 0) {
            used += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    content.resize(used);
    ::close(fd);
    return content;
}

}  // namespace util
