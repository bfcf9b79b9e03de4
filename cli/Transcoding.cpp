/*
 * Turns input in a named or detected encoding into UTF-8 and reports the encoding detected for
 * files. A parsed name becomes an InputEncoding, which InputAsUtf8 either follows as it stands or
 * replaces with what detection finds in the bytes. Other encodings pass through UTF-16 on the way
 * to UTF-8. Stray bytes found by detection are described in the same words for converted input and
 * for listed files.
 */
#include "cli/Transcoding.h"

#include <strings.h>

#include <cstdio>

#include "util/EncodingDetect.h"
#include "util/FileState.h"
#include "util/Utf.h"

namespace cli {

std::optional<InputEncoding> ParseInputEncoding(const std::string& name)
{
    // Tested before the encoding names, in any letter case; the Utf8 beside it is only a filler,
    // since InputAsUtf8 overwrites it after detection.
    if (::strcasecmp(name.c_str(), "auto") == 0)
        return InputEncoding{true, util::Encoding::Utf8};
    if (const std::optional<util::Encoding> encoding = util::FindEncoding(name))
        return InputEncoding{false, *encoding};
    return std::nullopt;
}

std::string DescribeReplaced(const util::Utf8Faults& faults)
{
    // The offset counts from 0 and the message from 1: offset 14 is shown as byte 15.
    return std::to_string(faults.count) + " invalid UTF-8 sequence(s) became U+FFFD, the first at line " +
           std::to_string(faults.firstLine) + ", column " + std::to_string(faults.firstColumn) + " (byte " +
           std::to_string(faults.firstOffset + 1) + ")";
}

// error must not be null, while replaced may be; replaced is written only when the U+FFFD path
// runs, so the caller has to pass it in with a zero count.
std::optional<std::string> InputAsUtf8(std::string_view bytes, const InputEncoding& from, std::string* error,
                                       util::Utf8Faults* replaced)
{
    util::Encoding encoding = from.encoding;
    if (from.detect) {
        const util::DetectedEncoding found = util::DetectEncoding(bytes);
        encoding = found.encoding;
        bytes.remove_prefix(found.markBytes);
        // A UTF-8 mark is enough to come here even with no stray bytes counted; unmarked UTF-8
        // without any is copied unchanged below.
        if (found.strayBytes.count != 0 || (found.markBytes != 0 && encoding == util::Encoding::Utf8)) {
            // UTF-8 but for a few stray bytes (or marked as UTF-8): U+FFFD for each, as the
            // window loads it.
            util::Utf8Faults faults;
            std::string utf8 = util::ToUtf8(util::FromUtf8Replacing(bytes, &faults));
            if (replaced)
                *replaced = faults;
            return utf8;
        }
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
        // Read by its own bytes, shown with those that are not UTF-8 escaped.
        const std::string shown = util::EscapedFileName(file);
        const util::FileRead read = util::ReadRegularFile(file);
        if (read.status != util::FileRead::Status::Read) {
            const std::string reason = read.status == util::FileRead::Status::Missing ? "no such file" : read.reason;
            std::fprintf(stderr, "orvitools-cli: cannot read %s: %s\n", shown.c_str(), reason.c_str());
            status = 1;
            continue;
        }
        const util::DetectedEncoding found = util::DetectEncoding(read.bytes);
        std::printf("%s: %s\n", shown.c_str(), util::Describe(found.encoding).name);
        if (found.strayBytes.count != 0) {
            // Standard output is buffered and standard error is not: without the flush, the note
            // could appear before the line it belongs to.
            std::fflush(stdout);
            std::fprintf(stderr, "orvitools-cli: %s: %s\n", shown.c_str(), DescribeReplaced(found.strayBytes).c_str());
        }
    }
    // A failed write also gives 1, even when every file was read; ferror catches a failure from an
    // earlier flush that this last one would not report.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1;
}

}  // namespace cli
