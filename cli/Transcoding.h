#pragma once
// The encodings of orvitools-cli's input and output (--from, --to, as iconv's -f and -t) and its
// detect-encoding command.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Encoding.h"
#include "util/Utf.h"

namespace cli {

// The encoding --from names: one of the supported encodings, or "auto" for detection.
struct InputEncoding {
    bool detect = false;
    util::Encoding encoding = util::Encoding::Utf8;
};

// nullopt for a name that is neither "auto" nor a supported encoding.
std::optional<InputEncoding> ParseInputEncoding(const std::string& name);

// The bytes of the input, decoded in its encoding (a byte-order mark dropped when detection found
// one), as UTF-8: the form every path of the command line reads. nullopt with the reason in
// *error when they do not decode ("is not valid NAME": the caller names the input before it).
// Detected UTF-8 with a few stray bytes (util::IsMostlyUtf8) has U+FFFD for each, and *replaced
// says how many and where; its count stays 0 for input taken exactly.
std::optional<std::string> InputAsUtf8(std::string_view bytes, const InputEncoding& from, std::string* error,
                                       util::Utf8Faults* replaced);

// "3 invalid UTF-8 sequence(s) became U+FFFD, the first at line 2, column 7 (byte 15)".
std::string DescribeReplaced(const util::Utf8Faults& faults);

// orvitools-cli detect-encoding FILE...: writes "FILE: NAME" for each file (NAME as --from and
// --encoding take it) and returns 0, or 1 when a file could not be read (said on standard error).
// UTF-8 with a few stray bytes is UTF-8, as --from auto and the window take it; where they are
// is said on standard error.
int DetectEncodingOfFiles(const std::vector<std::string>& files);

}  // namespace cli
