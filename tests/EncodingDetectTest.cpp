#include "util/EncodingDetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "tests/support/DetectionSamples.h"

namespace {

using util::Encoding;

struct DetectCase {
    const char* what;
    std::string bytes;
    Encoding encoding;
    std::size_t markBytes;
    bool confident;
};

std::ostream& operator<<(std::ostream& out, const DetectCase& c)
{
    return out << c.what;
}

class DetectEncodingTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectEncodingTest, NamesTheEncoding)
{
    const DetectCase& c = GetParam();
    const util::DetectedEncoding found = util::DetectEncoding(c.bytes);
    // Stray bytes are counted exactly when the bytes are UTF-8 that does not decode whole.
    EXPECT_EQ(found.strayBytes.count != 0, c.encoding == Encoding::Utf8 && c.markBytes == 0 && !util::IsUtf8(c.bytes));
    EXPECT_EQ(util::Describe(found.encoding).name, std::string(util::Describe(c.encoding).name));
    EXPECT_EQ(found.markBytes, c.markBytes);
    EXPECT_EQ(found.confidence >= util::kConfidentGuess, c.confident) << "confidence " << found.confidence;
}

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// "中文" in code page 936, "測試" in Big5, "テスト" in Shift_JIS.
const DetectCase kCases[] = {
    {"no bytes: the default", "", Encoding::CodePage936, 0, true},
    {"pure ASCII: the default", "int main() { return 0; }\n", Encoding::CodePage936, 0, true},
    {"UTF-8 mark", "\xEF\xBB\xBFplain", Encoding::Utf8, 3, true},
    {"UTF-16LE mark",
     "\xFF\xFE"
     "a\0",
     Encoding::Utf16LE, 2, true},
    {"UTF-16BE mark", "\xFE\xFF\0a", Encoding::Utf16BE, 2, true},
    {"UTF-16LE by its zero bytes", std::string("h\0e\0l\0l\0o\0\n\0", 12), Encoding::Utf16LE, 0, true},
    {"UTF-16BE by its zero bytes", std::string("\0h\0e\0l\0l\0o\0\n", 12), Encoding::Utf16BE, 0, true},
    {"one multi-byte sequence makes UTF-8", "caf\xC3\xA9", Encoding::Utf8, 0, true},
    {"UTF-8 after 100 KB of ASCII", Repeat("abcdefgh\n", 12000) + "\xE4\xB8\xAD", Encoding::Utf8, 0, true},
    {"code page 936 after 100 KB of ASCII",
     Repeat("abcdefgh\n", 12000) + Repeat("\xD6\xD0\xCE\xC4\xB5\xC4\xCE\xC4\xD7\xD6\xA1\xA3", 8), Encoding::CodePage936,
     0, true},
    {"GB18030's four-byte sequences", "\xD6\xD0\xCE\xC4 \x81\x30\x81\x30", Encoding::Gb18030, 0, false},
    {"bytes that read as nothing plausible: unsure", "\xFF\xFF\xFF", Encoding::Windows1252, 0, false},
    {"NUL bytes without the UTF-16 pattern: the default, unsure", std::string("\x89PNG\0\0\0\x0D\xFF\xFF", 10),
     Encoding::CodePage936, 0, false},
    // UTF-8 with a few stray bytes is UTF-8 (util::IsMostlyUtf8), however plausible a legacy
    // reading of all of it may be.
    {"one stray byte after 2,000 lines of Chinese UTF-8", Repeat("中文的文字，第几行。\n", 2000) + "\xFF",
     Encoding::Utf8, 0, true},
    {"one stray byte at the start of Chinese UTF-8", "\xFF" + Repeat("中文的文字，第几行。\n", 20), Encoding::Utf8, 0,
     true},
    {"a GBK line among UTF-8 lines",
     Repeat("这是用 UTF-8 写的一行文字。\n", 4) + "\xD5\xE2\xD2\xBB\xD0\xD0\xCA\xC7 GBK\n" +
         Repeat("这是用 UTF-8 写的一行文字。\n", 2),
     Encoding::Utf8, 0, true},
    {"a UTF-8 line among GBK lines is not UTF-8",
     Repeat("\xD6\xD0\xCE\xC4\xB5\xC4\xCE\xC4\xD7\xD6\xA1\xA3\n", 8) + "中文\n", Encoding::CodePage936, 0, true},
    {"Windows-1252's quotation marks",
     "\x93"
     "Caf\xE9\x94, dit-il.",
     Encoding::Windows1252, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DetectEncodingTest, ::testing::ValuesIn(kCases));

// The rule for UTF-8 with stray bytes never takes text in a legacy encoding for UTF-8: in every
// sample of real text, well-formed multi-byte sequences are far fewer than util::kMultiBytePerFault
// for each ill-formed one. The largest ratio found is printed, as the rule's margin.
TEST(DetectEncodingRule, NoLegacySampleIsMostlyUtf8)
{
    double largest = 0;
    for (const testsupport::DetectionSample& sample : testsupport::DetectionSamples(ORVITOOLS_TEST_DATA_DIR "/text")) {
        if (sample.encoding == Encoding::Utf8 || util::IsUtf8(sample.bytes))
            continue;
        const util::Utf8Faults faults = util::CountUtf8Faults(sample.bytes);
        EXPECT_FALSE(util::IsMostlyUtf8(faults)) << util::Describe(sample.encoding).name << " " << sample.language;
        if (faults.count != 0)
            largest = std::max(largest, static_cast<double>(faults.multiByte) / static_cast<double>(faults.count));
    }
    std::printf("largest ratio of multi-byte sequences to faults in legacy text: %.2f (the rule takes %zu)\n", largest,
                util::kMultiBytePerFault);
}

// Every sample of real text must decode, by the encoding found, to the text it was made from. The
// accuracy of each encoding and size is printed; bench/detect-accuracy.sh sets it beside other
// detectors.
TEST(DetectEncodingAccuracy, RealTextInEveryEncodingAndSize)
{
    const std::vector<testsupport::DetectionSample> samples =
        testsupport::DetectionSamples(ORVITOOLS_TEST_DATA_DIR "/text");
    std::map<std::string, std::map<std::size_t, std::pair<int, int>>> tally;  // right, all
    int right = 0;
    for (const testsupport::DetectionSample& sample : samples) {
        const util::DetectedEncoding found = util::DetectEncoding(sample.bytes);
        const bool ok = testsupport::DecodesTo(sample.bytes, found.encoding, found.markBytes, sample.text);
        auto& [good, count] = tally[util::Describe(sample.encoding).name][sample.sizeClass];
        good += ok;
        ++count;
        right += ok;
        if (!ok)
            std::printf("  missed %s %s %zu bytes: found %s (%d)\n", util::Describe(sample.encoding).name,
                        sample.language.c_str(), sample.bytes.size(), util::Describe(found.encoding).name,
                        found.confidence);
    }
    std::printf("%-14s %8s %8s %8s\n", "encoding", "60 B", "300 B", "2000 B");
    for (const auto& [name, sizes] : tally) {
        std::printf("%-14s", name.c_str());
        int good = 0;
        int count = 0;
        for (const auto& [size, result] : sizes) {
            std::printf(" %7.1f%%", 100.0 * result.first / result.second);
            good += result.first;
            count += result.second;
        }
        std::printf("\n");
        EXPECT_GE(100.0 * good / count, 97.0) << name;
    }
    const double overall = 100.0 * right / static_cast<double>(samples.size());
    std::printf("overall %.2f%% of %zu samples\n", overall, samples.size());
    EXPECT_GE(overall, 99.0);
}

}  // namespace
