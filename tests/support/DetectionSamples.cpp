/*
 * Builds test samples for encoding detection and checks bytes against ICU. DetectionSamples pairs
 * encodings with languages, reads each passage, cuts it at evenly spaced starts and grows each
 * piece character by character until its encoded bytes reach the wanted size. IcuBytes does the
 * encoding with a strict converter from Open. Failures while building samples throw; IcuEncode and
 * DecodesTo report unfit text by an empty string or false.
 */
#include "tests/support/DetectionSamples.h"

#include <unicode/ucnv.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "util/Utf.h"

namespace testsupport {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr Open(util::Encoding encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(util::Describe(encoding).name, &status));
    if (U_FAILURE(status))
        throw std::runtime_error("no ICU converter");
    // By default ICU substitutes what it cannot convert and reports success. With the STOP
    // callbacks the conversion fails instead, which IcuBytes and DecodesTo turn into empty and
    // false.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return converter;
}

// The bytes of text by ICU, or empty when the encoding cannot hold all of it.
std::string IcuBytes(UConverter* converter, std::u16string_view text)
{
    // Four bytes per UTF-16 unit and 8 spare: 100 units get 408 bytes. Too small a buffer is an
    // ICU failure and would look like text the encoding cannot hold.
    std::string bytes(text.size() * 4 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t size = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                                         static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return {};
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

std::u16string ReadFixture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::u16string> text = util::FromUtf8(bytes);
    // A missing file leaves bytes empty, so this check covers a missing file, an empty one and
    // failed UTF-8 decoding.
    if (bytes.empty() || !text)
        throw std::runtime_error("cannot read " + path);
    return *text;
}

// Latin-1 has none of the typographic quotation marks and dashes: they become ASCII, as a writer
// with only Latin-1 would type them.
std::u16string AsLatin1Text(std::u16string text)
{
    for (char16_t& c : text) {
        switch (c) {
        case u'\u2019': c = u'\''; break;
        case u'\u201C':
        case u'\u201D':
        case u'\u201E': c = u'"'; break;
        case u'\u2013':
        case u'\u2014': c = u'-'; break;
        case u'\u2026': c = u'.'; break;
        default: break;
        }
    }
    return text;
}

struct Source {
    util::Encoding encoding;
    std::vector<const char*> languages;
};

// How many places each passage is cut at, for each size.
constexpr std::size_t kCutsPerPassage = 20;

}  // namespace

std::vector<DetectionSample> DetectionSamples(const std::string& textFolder)
{
    using util::Encoding;
    const std::vector<const char*> all = {"zh-hans", "zh-hant", "ja", "ko", "fr", "de"};
    const Source sources[] = {
        {Encoding::CodePage936, {"zh-hans"}},
        {Encoding::Gb18030, {"zh-hans"}},
        {Encoding::Big5, {"zh-hant"}},
        {Encoding::ShiftJis, {"ja"}},
        {Encoding::EucKr, {"ko"}},
        {Encoding::Windows1252, {"fr", "de"}},
        {Encoding::Latin1, {"fr", "de"}},
        {Encoding::Utf8, all},
        {Encoding::Utf16LE, all},
        {Encoding::Utf16BE, all},
    };
    // The table has 27 pairs of encoding and language; with 3 sizes and 20 cuts each that makes
    // 1,620 samples.
    std::vector<DetectionSample> samples;
    for (const Source& source : sources) {
        const ConverterPtr converter = Open(source.encoding);
        for (const char* language : source.languages) {
            std::u16string passage = ReadFixture(textFolder + "/" + language + ".txt");
            if (source.encoding == Encoding::Latin1)
                passage = AsLatin1Text(std::move(passage));
            // The passage read round and round, so that every cut has room for the longest piece.
            const std::u16string loop = passage + passage + passage + passage;
            for (const std::size_t size : kSampleSizes) {
                for (std::size_t cut = 0; cut < kCutsPerPassage; ++cut) {
                    // Multiplying before dividing spreads the starts over the whole passage: with
                    // 30 units, cut 19 starts at 28, where dividing first would give 19. The start
                    // lies in the first copy, so three full copies follow it.
                    const std::size_t start = passage.size() * cut / kCutsPerPassage;
                    // Whole characters up to the size: one at a time, as ICU encodes each.
                    std::size_t end = start;
                    std::size_t bytes = 0;
                    // The piece ends with the character that reaches or passes the size: at 59 of
                    // 60 bytes a three-byte character is still added, giving 62.
                    while (bytes < size && end < loop.size()) {
                        const std::size_t units = util::IsHighSurrogate(loop[end]) ? 2 : 1;
                        bytes += IcuBytes(converter.get(), std::u16string_view(loop).substr(end, units)).size();
                        end += units;
                    }
                    DetectionSample sample{source.encoding, language, size, loop.substr(start, end - start), {}};
                    sample.bytes = IcuBytes(converter.get(), sample.text);
                    // A character that cannot be encoded added 0 bytes in the loop above, so it
                    // shows up only here.
                    if (sample.bytes.empty())
                        throw std::runtime_error(std::string("cannot encode ") + language);
                    samples.push_back(std::move(sample));
                }
            }
        }
    }
    return samples;
}

std::string IcuEncode(std::u16string_view text, util::Encoding encoding)
{
    // The temporary converter lives until the end of this statement, so the raw pointer stays
    // valid during the call.
    return IcuBytes(Open(encoding).get(), text);
}

bool DecodesTo(const std::string& bytes, util::Encoding encoding, std::size_t markBytes, const std::u16string& text)
{
    const ConverterPtr converter = Open(encoding);
    // markBytes must not exceed the length of bytes, or substr throws.
    const std::string_view body = std::string_view(bytes).substr(markBytes);
    std::u16string decoded(body.size() + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t size = ucnv_toUChars(converter.get(), decoded.data(), static_cast<int32_t>(decoded.size()),
                                       body.data(), static_cast<int32_t>(body.size()), &status);
    if (U_FAILURE(status))
        return false;
    decoded.resize(static_cast<std::size_t>(size));
    return decoded == text;
}

}  // namespace testsupport
