#pragma once
// Which of the supported encodings a file's bytes are in, from the bytes alone.

#include <string_view>

#include "util/Encoding.h"
#include "util/Utf.h"

namespace util {

struct DetectedEncoding {
    Encoding encoding = Encoding::CodePage936;
    // 0 to 100: how sure the guess is. A byte-order mark, pure ASCII and valid UTF-8 with
    // characters beyond ASCII give 100; a legacy encoding, how far its decoded text outranks the
    // next candidate's.
    int confidence = 0;
    // The length of the byte-order mark the bytes start with (0 without one).
    std::size_t markBytes = 0;
    // UTF-8 with a few stray bytes (util::IsMostlyUtf8): how many and where the first is; they
    // decode as U+FFFD (util::FromUtf8Replacing). Count 0 for bytes that decode exactly.
    Utf8Faults strayBytes;
};

// From this confidence on a guess is taken without asking: the saved text decodes by it.
inline constexpr int kConfidentGuess = 80;
// UTF-8 with a few stray bytes: sure of the encoding, though not every byte decodes.
inline constexpr int kMostlyUtf8Confidence = 90;

// In this order: a byte-order mark; UTF-16 without one, by the pattern of its zero bytes; valid
// UTF-8 with at least one sequence beyond ASCII; UTF-8 with a few stray bytes (util::IsMostlyUtf8,
// with strayBytes set); otherwise the legacy encodings that decode the
// bytes, ranked by how plausible their decoded text is (how often its characters occur in running
// text of the languages those encodings serve). Ties and low confidence go to code page 936, then
// to the user's locale's encoding. Pure ASCII (and no bytes at all) gives code page 936. Only the
// first 64 KB that hold text beyond ASCII are ranked; the whole of the bytes must decode in the
// encoding chosen.
DetectedEncoding DetectEncoding(std::string_view bytes);

// The supported encoding of the user's locale, when it is one.
std::optional<Encoding> UserLocaleEncoding();

}  // namespace util
