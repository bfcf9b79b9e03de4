#pragma once
// Samples of real text in every supported encoding, for measuring encoding detection: passages
// of Chinese (simplified and traditional), Japanese, Korean, French and German from the text
// fixtures, cut at many places into pieces of about 60, 300 and 2,000 bytes and encoded by ICU's
// converters directly (never by the program's own encoder).

#include <string>
#include <vector>

#include "util/Encoding.h"

namespace testsupport {

struct DetectionSample {
    util::Encoding encoding;  // the encoding its bytes are in
    std::string language;     // the fixture it was cut from: "zh-hans", "fr", ...
    std::size_t sizeClass;    // 60, 300 or 2000
    std::u16string text;
    std::string bytes;
};

inline constexpr std::size_t kSampleSizes[] = {60, 300, 2000};

// Every sample, from the fixtures in textFolder (tests/data/text).
std::vector<DetectionSample> DetectionSamples(const std::string& textFolder);

// text in encoding by ICU's converter directly (strict: empty when it cannot hold all of it).
std::string IcuEncode(std::u16string_view text, util::Encoding encoding);

// True when bytes decode, by ICU's converter of the encoding, to text exactly: the detection was
// right (a text that two encodings write alike is right in either).
bool DecodesTo(const std::string& bytes, util::Encoding encoding, std::size_t markBytes, const std::u16string& text);

}  // namespace testsupport
