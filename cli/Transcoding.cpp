#include "cli/Transcoding.h"

#include <strings.h>

#include <cstdio>

#include "util/EncodingDetect.h"
#include "util/FileState.h"
#include "util/Utf.h"

namespace cli {

std::optional<InputEncoding> ParseInputEncoding(const std::string& name)
{
    if (::strcasecmp(name.c_str(), "auto") == 0)
        return InputEncoding{true, util::Encoding::Utf8};
    if (const std::optional<util::Encoding> encoding = util::FindEncoding(name))
        return InputEncoding{false, *encoding};
    return std::nullopt;
}

std::optional<std::string> InputAsUtf8(std::string_view bytes, const InputEncoding& from, std::string* error)
{
    util::Encoding encoding = from.encoding;
    if (from.detect) {
        const util::DetectedEncoding found = util::DetectEncoding(bytes);
        encoding = found.encoding;
        bytes.remove_prefix(found.markBytes);
    }
    if (encoding == util::Encoding::Utf8)
        return std::string(bytes);  // checked, with the offset of a fault, where it is read
    std::u16string text;
    if (!util::AppendDecodedText(bytes, encoding, text)) {
        *error = std::string("is not valid ") + util::Describe(encoding).name;
        return std::nullopt;
    }
    return util::ToUtf8(text);
}

int DetectEncodingOfFiles(const std::vector<std::string>& files)
{
    int status = 0;
    for (const std::string& file : files) {
        const util::FileRead read = util::ReadRegularFile(file);
        if (read.status != util::FileRead::Status::Read) {
            const std::string reason = read.status == util::FileRead::Status::Missing ? "no such file" : read.reason;
            std::fprintf(stderr, "orvitools-cli: cannot read %s: %s\n", file.c_str(), reason.c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %s\n", file.c_str(), util::Describe(util::DetectEncoding(read.bytes).encoding).name);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1;
}

}  // namespace cli
